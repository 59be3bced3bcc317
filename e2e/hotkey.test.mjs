// The global show/hide key, pressed for real through the X server.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { watchMapping } from './lib/mapwatch.mjs';
import { Program, waitFor } from './lib/program.mjs';
import { buildDir, isViewable, key, keyDown, keyUp, requestClose } from './lib/x11.mjs';

// How long a key that should do nothing is given to do something anyway.
const settle = () => new Promise((r) => setTimeout(r, 400));

function focusedWindow() {
  return execFileSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).trim();
}

// Runs the program itself, outside WebDriver, on the same display and bus.
// The program under WebDriver runs with --automation and so does not hold
// the session's one-instance name: this launch is the session's instance,
// goes on to the hot key and finds it taken.
function runSecondInstance() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'nivo-e2e-second-'));
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(buildDir, 'nivo-timer'), [], {
      env: {
        ...process.env,
        NO_AT_BRIDGE: '1',
        XDG_DATA_HOME: path.join(home, 'data'),
        XDG_CONFIG_HOME: path.join(home, 'config'),
        XDG_CACHE_HOME: path.join(home, 'cache'),
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (d) => {
      stderr += d;
    });
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the second instance kept running; stderr: ${stderr}`));
    }, 20000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

describe('the Super+E hot key', () => {
  let program;
  let id;
  const shown = (what) => waitFor(() => isViewable(id), { what });
  const hidden = (what) => waitFor(() => !isViewable(id), { what });

  before(async () => {
    program = await Program.start();
    id = program.windowId;
    await shown('the window at start');
  });
  after(async () => {
    await program?.stop();
  });

  it('hides the shown window and shows and focuses the hidden one', async () => {
    key('super+e');
    await hidden('Super+E to hide the window');
    key('super+e');
    await shown('Super+E to show the window');
    await waitFor(() => focusedWindow() === id, { what: 'the window to take the focus' });
    program.screenshot('hotkey-shown');

    // Hidden by its close request, it comes back the same way.
    requestClose(id);
    await hidden('the close request to hide the window');
    key('super+e');
    await shown('Super+E to show the window hidden by its close request');
  });

  it('toggles once for a held key, whatever the auto-repeat sends', async () => {
    assert.ok(isViewable(id));
    const mapping = await watchMapping(id);
    try {
      keyDown('super+e');
      // Longer than the server's auto-repeat delay, so repeats do arrive.
      await new Promise((r) => setTimeout(r, 1000));
      keyUp('super+e');
      await hidden('the held key to hide the window');
      await settle();
      assert.deepEqual(mapping.counts(), { map: 0, unmap: 1 }, 'one hide, never shown again in between');
      key('super+e');
      await mapping.until((c) => c.map === 1, 'the next press to show the window');
      await settle();
      assert.deepEqual(mapping.counts(), { map: 1, unmap: 1 }, 'a quick press toggles once too');
    } finally {
      mapping.stop();
    }
  });

  it('ignores other chords with E, shown or hidden', async () => {
    const others = ['shift+super+e', 'ctrl+e', 'e'];
    const mapping = await watchMapping(id);
    try {
      // The keys reach the program in order, so by the time the real chord
      // has acted, any of the others would have acted first.
      for (const chord of others) key(chord);
      key('super+e');
      await mapping.until((c) => c.unmap >= 1, 'Super+E after the other chords to hide the window');
      await settle();
      assert.deepEqual(mapping.counts(), { map: 0, unmap: 1 }, 'only Super+E hid the shown window');

      for (const chord of others) key(chord);
      key('super+e');
      await mapping.until((c) => c.map >= 1, 'Super+E after the other chords to show the window');
      await settle();
      assert.deepEqual(mapping.counts(), { map: 1, unmap: 1 }, 'only Super+E showed the hidden window');
    } finally {
      mapping.stop();
    }
  });

  it('stops a program at setup while another holds the key', async () => {
    const second = await runSecondInstance();
    assert.equal(second.signal, null, `ended by ${second.signal}; stderr: ${second.stderr}`);
    assert.equal(second.code, 101, second.stderr);
    assert.match(second.stderr, /Failed to setup app: .*Super\+E/, second.stderr);

    // The first keeps its key.
    key('super+e');
    await hidden('Super+E to still hide the first window');
    key('super+e');
    await shown('Super+E to still show the first window');
  });
});
