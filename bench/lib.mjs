// Shared helpers for the benchmark scripts written for Node.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Re-runs the calling script inside a private D-Bus session and X display
// when it has neither (the program registers a tray icon and needs both).
export function needSession() {
  if (process.env.DISPLAY && process.env.DBUS_SESSION_BUS_ADDRESS) return;
  const args = ['--', 'xvfb-run', '-a', '-s', '-screen 0 1280x1024x24', process.execPath, ...process.argv.slice(1)];
  const { status } = spawnSync('dbus-run-session', args, { stdio: 'inherit' });
  process.exit(status ?? 1);
}

// The build to measure: $NIVO_BUILD_DIR, else the release build, else the test build.
// Sets NIVO_BUILD_DIR so that the end-to-end harness launches the same binary.
export function pickBuildDir() {
  const dir = [process.env.NIVO_BUILD_DIR, path.join(root, 'build/release'), path.join(root, 'build/test')].find(
    (d) => d && existsSync(path.join(d, 'nivo-timer')),
  );
  if (!dir) throw new Error('no nivo-timer build found; build one first');
  process.env.NIVO_BUILD_DIR = dir;
  return dir;
}

// The harness reads NIVO_BUILD_DIR when it is loaded, so load it after pickBuildDir().
export async function loadProgram() {
  return import(path.join(root, 'e2e/lib/program.mjs'));
}

// The real program with real one-second ticks, ready for a benchmark to
// drive: picks the build, clears NIVO_TICK_MS and starts it.
export async function startWithRealTicks() {
  needSession();
  const build = pickBuildDir();
  delete process.env.NIVO_TICK_MS;
  const { Program, waitFor } = await loadProgram();
  return { build, program: await Program.start(), waitFor };
}

// Starts a countdown the way a user does: the first preset's start button,
// which goes through the page's controller and its bridge.
export async function startFirstPreset(program, waitFor) {
  await program.execute('document.querySelector(".preset-button").click()');
  await waitFor(() => program.execute('return !!document.querySelector(".countdown-screen")'), {
    what: 'the countdown screen',
  });
}

export function median(values) {
  const v = [...values].sort((a, b) => a - b);
  if (v.length === 0) return NaN;
  const mid = Math.floor(v.length / 2);
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

export const mean = (values) => values.reduce((s, v) => s + v, 0) / values.length;

export const fixed = (n, digits = 3) => (Number.isFinite(n) ? n.toFixed(digits) : 'n/a');
