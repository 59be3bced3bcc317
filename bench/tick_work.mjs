#!/usr/bin/env node
// Page work for one countdown tick in the real web view. For each
// "timer_v2://update" it notes: the arrival (a capturing listener on window,
// which runs before the bridge's listener on document and so before the
// page's handler), the last DOM change that follows (MutationObserver on
// #root: script time for the page to apply the snapshot and React to commit
// the clock and the bar), and the next frame's rendering (from its
// requestAnimationFrame callback to a message posted there, which runs once
// style, layout and paint of that frame are done). WebKit rounds
// performance.now() to whole milliseconds, so each tick's figure is coarse;
// ticks arrive at random phases of that millisecond, which makes the mean
// over many ticks an unbiased estimate: both mean and median are printed.
//
// Then the same figures for engine_floor, a bare view whose page updates a
// copy of the clock and bar by itself: the part no page code can remove.
//
//   bench/tick_work.mjs [TICKS]     (default 60)
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fixed, mean, median, startFirstPreset, startWithRealTicks } from './lib.mjs';

const ticks = Number(process.argv[2] ?? 60);
const { build, program, waitFor } = await startWithRealTicks();
try {
  await startFirstPreset(program, waitFor);
  await program.execute(`
    window.__work = [];
    let current = null;
    new MutationObserver(() => { if (current) current.dom = performance.now(); })
      .observe(document.getElementById('root'), { subtree: true, childList: true, characterData: true, attributes: true });
    window.addEventListener('__nivo_event', (e) => {
      if (typeof e.detail !== 'string' || !e.detail.includes('"timer_v2://update"')) return;
      const tick = { arrive: performance.now() };
      current = tick;
      requestAnimationFrame(() => {
        tick.frame = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { tick.rendered = performance.now(); window.__work.push(tick); };
        channel.port2.postMessage(0);
      });
    }, true);`);
  process.stdout.write(`recording ${ticks} ticks (about ${ticks} s)...\n`);
  const seen = await waitFor(
    async () => {
      const work = await program.execute('return window.__work');
      return work.length >= ticks ? work : null;
    },
    { timeout: (ticks + 30) * 1000, interval: 1000, what: `${ticks} ticks` },
  );

  const changed = seen.filter((t) => t.dom !== undefined && t.dom <= t.frame);
  const script = changed.map((t) => t.dom - t.arrive);
  const render = seen.map((t) => t.rendered - t.frame);
  const total = changed.map((t) => t.dom - t.arrive + (t.rendered - t.frame));
  const latency = seen.map((t) => t.rendered - t.arrive);
  console.log(`build: ${build}  (machine shared with other jobs; performance.now() has WebKit's coarse resolution)`);
  console.log(`ticks: ${seen.length}, with a DOM change before the next frame: ${changed.length}`);
  const row = (what, v) =>
    console.log(`${what.padEnd(38)} median ${fixed(median(v), 1)}  mean ${fixed(mean(v), 2)}  max ${fixed(Math.max(...v), 1)} ms`);
  row('script, event to DOM committed', script);
  row('rendering of the next frame', render);
  row('page work per tick (script + frame)', total);
  row('event to frame done (incl. waiting)', latency);
  console.log('goal: page work per tick under 2 ms');
} finally {
  await program.stop();
}

const floor = path.join(build, 'bench/engine_floor');
if (existsSync(floor)) {
  const run = spawnSync(floor, ['--frames', String(ticks)], { encoding: 'utf8', timeout: (ticks + 30) * 1000 });
  console.log(`engine floor, same ${ticks} updates: ${run.stdout.trim() || `failed (${run.stderr.trim()})`}`);
} else {
  console.log(`(no engine floor: ${floor} is not built)`);
}
