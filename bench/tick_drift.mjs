#!/usr/bin/env node
// Tick drift of the real program with real one-second ticks: starts a
// 5-minute countdown from the preset screen and records, in the page, the
// arrival time (performance.now()) of each "timer_v2://update"; prints the
// mean period and the lag it implies per hour of countdown.
//
//   bench/tick_drift.mjs [TICKS]     (default 90, at least 60 is meaningful)
//
// Measures $NIVO_BUILD_DIR, else build/release, else build/test; NIVO_TICK_MS
// is cleared so that test builds tick once a second too.
import { fixed, startFirstPreset, startWithRealTicks } from './lib.mjs';

const ticks = Number(process.argv[2] ?? 90);
// The first preset lasts 300 s: its start update and then 299 running ticks.
if (!(ticks >= 2 && ticks <= 299)) throw new Error('TICKS must be between 2 and 299');
const { build, program, waitFor } = await startWithRealTicks();
try {
  // One listener beside the page's own; it only stores a number per event.
  await program.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__drift = [];
     window.__NIVO_IPC__.listen('timer_v2://update',
       (s) => window.__drift.push([performance.now(), s.remainingSeconds, s.status])).then(() => done(true));`,
  );
  await startFirstPreset(program, waitFor);
  process.stdout.write(`recording ${ticks} ticks (about ${ticks} s)...\n`);
  const arrivals = await waitFor(
    async () => {
      const seen = await program.execute('return window.__drift');
      return seen.filter(([, , status]) => status === 'running').length > ticks ? seen : null;
    },
    { timeout: (ticks + 30) * 1000, interval: 1000, what: `${ticks} ticks` },
  );

  // The first update answers the start command; the loop's ticks follow it.
  const running = arrivals.filter(([, , status]) => status === 'running');
  const start = running[0];
  const loop = running.slice(1, ticks + 1);
  const periods = loop.slice(1).map(([t], i) => t - loop[i][0]);
  // The page sees each tick a little late, by a varying amount, and its clock
  // is coarse (1 ms); a least-squares slope over every arrival is far less
  // sensitive to that than the first and last arrival alone.
  const xs = loop.map((_, i) => i);
  const ys = loop.map(([t]) => t);
  const mx = xs.reduce((a, b) => a + b, 0) / xs.length;
  const my = ys.reduce((a, b) => a + b, 0) / ys.length;
  const mean =
    xs.reduce((acc, x, i) => acc + (x - mx) * (ys[i] - my), 0) / xs.reduce((acc, x) => acc + (x - mx) ** 2, 0);
  const sd = Math.sqrt(periods.reduce((s, p) => s + (p - mean) ** 2, 0) / periods.length);
  const skipped = loop.some(([, secs], i) => secs !== start[1] - 1 - i);
  const lagAtEnd = loop[loop.length - 1][0] - start[0] - loop.length * 1000;

  console.log(`build: ${build}  (machine shared with other jobs)`);
  console.log(`ticks recorded: ${loop.length} (${periods.length} periods)${skipped ? '  WARNING: a tick was skipped or repeated' : ''}`);
  console.log(`period ms: mean (fitted) ${fixed(mean)}, min ${fixed(Math.min(...periods))}, max ${fixed(Math.max(...periods))}, sd ${fixed(sd)}`);
  console.log(`start to tick ${loop.length}: ${fixed(lagAtEnd, 1)} ms late in total`);
  console.log(`lag per hour of countdown: ${fixed(((mean - 1000) * 3600) / 1000, 2)} s (goal: under 0.5 s)`);
} finally {
  await program.stop();
}
