// A program that runs without its global hot key: its one line about it,
// and its orderly end.
import assert from 'node:assert/strict';
import { runToEnd } from './plain.mjs';
import { waitFor } from './program.mjs';

const NO_HOT_KEY = /^Super\+E will not show or hide nivo-timer: .+ tray icon.+keyboard shortcut settings.*$/gm;

// How many times a program's standard error says so.
export function noHotKeyLines(text) {
  return text.match(NO_HOT_KEY)?.length ?? 0;
}

// Waits for a launched program (plain.mjs) to say it has no hot key, gives
// it time to say so again, and checks that it said so once and runs on.
// Resolves with the line.
export async function saysOnceItHasNoHotKey(run) {
  await waitFor(() => noHotKeyLines(run.stderr()) > 0, { timeout: 20000, what: 'the line about the missing hot key' });
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(run.child.exitCode, null, `the program ended: ${run.stderr()}`);
  assert.equal(noHotKeyLines(run.stderr()), 1, run.stderr());
  assert.doesNotMatch(run.stderr(), /Failed to setup app/);
  return run
    .stderr()
    .split('\n')
    .find((line) => noHotKeyLines(line) === 1);
}

// Quits the session's running program as `nivo-timer --quit` does, and
// checks that both end with 0.
export async function quitsWithZero(run, options = {}) {
  const quit = await runToEnd(['--quit'], options);
  assert.equal(quit.code, 0, quit.stderr);
  const ended = await run.exited;
  assert.deepEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr);
}
