#!/usr/bin/env node
// The program on a Wayland session beside the same program on Xvfb: time
// from exec to the page's first contentful paint, and memory (PSS and
// private dirty, process and WebKit helpers) 5 s after it. Wayland is
// weston's headless back end with no X server in reach; X11 is the Xvfb of
// the benchmark's session. Runs alternate between the two after one
// discarded warm-up each; figures are medians, printed as Wayland / X11.
//
//   bench/wayland_session.mjs [RUNS]     (default 5)
//
// Both start under WebKitWebDriver, which reads the page's paint timing; its
// own share of the start-up is the same on both sides.
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fixed, median, needSession, pickBuildDir, root } from './lib.mjs';

needSession();
const runs = Number(process.argv[2] ?? 5);
if (!(runs >= 1)) throw new Error('RUNS must be a positive number');
const build = pickBuildDir();
const { Program, waitFor } = await import(path.join(root, 'e2e/lib/program.mjs'));
const { Weston } = await import(path.join(root, 'e2e/lib/weston.mjs'));
const IDLE_MS = 5000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const clockTicks = 100; // USER_HZ on Linux
const bootMs = Number(/^btime (\d+)$/m.exec(readFileSync('/proc/stat', 'utf8'))[1]) * 1000;

function stat(pid) {
  // The command may hold spaces; the fields after it may not.
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}
const parentOf = (pid) => Number(stat(pid)[1]);
const startedAtMs = (pid) => bootMs + (Number(stat(pid)[19]) / clockTicks) * 1000;

function children() {
  const map = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = parentOf(name);
      if (!map.has(parent)) map.set(parent, []);
      map.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return map;
}

function tree(pid) {
  const map = children();
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(map.get(all[i]) ?? []));
  return all;
}

// The program the driver started: its child running our binary.
function programPid(driverPid) {
  for (const pid of children().get(driverPid) ?? []) {
    if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(path.join(build, 'nivo-timer'))) return pid;
  }
  throw new Error('the program is not running under the driver');
}

function memoryKb(pid) {
  let pss = 0;
  let dirty = 0;
  for (const p of tree(pid)) {
    try {
      const text = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      pss += Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
      for (const m of text.matchAll(/^Private_Dirty:\s+(\d+)/gm)) dirty += Number(m[1]);
    } catch {
      // gone meanwhile
    }
  }
  return { pss, dirty };
}

async function measure(session, weston) {
  const env = session === 'wayland' ? weston.env : {};
  const program = await Program.start({ env, x11: session === 'x11' });
  try {
    const pid = programPid(program.driver.pid);
    // The harness returns once the page has content, which may be just before it is painted.
    const painted = await waitFor(
      () =>
        program.execute(
          `const fcp = performance.getEntriesByName('first-contentful-paint')[0];
           return fcp ? performance.timeOrigin + fcp.startTime : null;`,
        ),
      { what: 'the first contentful paint' },
    );
    const startMs = painted - startedAtMs(pid);
    await sleep(IDLE_MS);
    return { startMs, ...memoryKb(pid) };
  } finally {
    await program.stop();
    await sleep(1000);
  }
}

const weston = await Weston.start();
try {
  console.log(`measuring ${build}/nivo-timer; warm-up (discarded)...`);
  for (const session of ['x11', 'wayland']) await measure(session, weston);
  const results = { x11: [], wayland: [] };
  for (let r = 1; r <= runs; r++) {
    for (const session of ['x11', 'wayland']) {
      const m = await measure(session, weston);
      results[session].push(m);
      console.log(
        `run ${r} ${session}: start-up ${fixed(m.startMs, 0)} ms, PSS ${fixed(m.pss / 1024, 1)} MiB, ` +
          `private dirty ${fixed(m.dirty / 1024, 1)} MiB`,
      );
    }
  }
  const col = (session, key) => median(results[session].map((m) => m[key]));
  console.log(`\nmedians of ${runs} runs (exec to first contentful paint; memory ${IDLE_MS / 1000} s after it;`);
  console.log('start-up has a 10 ms grain from the process start time; the machine may be shared):');
  console.log(
    `${'session'.padEnd(10)} ${'start-up ms'.padStart(12)} ${'PSS MiB'.padStart(10)} ${'priv. dirty MiB'.padStart(16)}`,
  );
  for (const session of ['x11', 'wayland']) {
    console.log(
      `${session.padEnd(10)} ${fixed(col(session, 'startMs'), 0).padStart(12)} ` +
        `${fixed(col(session, 'pss') / 1024, 1).padStart(10)} ${fixed(col(session, 'dirty') / 1024, 1).padStart(16)}`,
    );
  }
  const ratio = (key) => fixed(col('wayland', key) / col('x11', key), 2);
  console.log(`start-up      wayland/x11: ${ratio('startMs')} (expect close to 1)`);
  console.log(`memory (PSS)  wayland/x11: ${ratio('pss')} (expect close to 1)`);
  console.log(`private dirty wayland/x11: ${ratio('dirty')}`);
} finally {
  await weston.stop();
}
