// Runs the program the way a launcher does: no WebDriver, no --automation,
// its own XDG folders, on the test's display and bus.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir } from './x11.mjs';

export function xdgHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'nivo-e2e-plain-'));
  const dirs = {
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
  return dirs;
}

// A running program: `exited` resolves with {code, signal, stderr, ms}.
export function launch(args = [], { env = {}, binary = path.join(buildDir, 'nivo-timer') } = {}) {
  const started = performance.now();
  const child = spawn(binary, args, {
    env: { ...process.env, NO_AT_BRIDGE: '1', ...xdgHome(), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stdout.resume();
  child.stderr.on('data', (d) => {
    stderr += d;
  });
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal, stderr, ms: performance.now() - started }));
  });
  return { child, exited, stderr: () => stderr };
}

// Runs a launch that should end by itself; a hang fails instead of blocking the suite.
export async function runToEnd(args = [], options = {}) {
  const run = launch(args, options);
  const timer = setTimeout(() => run.child.kill('SIGKILL'), 20000);
  const result = await run.exited;
  clearTimeout(timer);
  return result;
}
