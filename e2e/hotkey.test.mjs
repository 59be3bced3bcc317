// The global show/hide key, pressed for real through the X server.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { watchMapping } from './lib/mapwatch.mjs';
import { quitsWithZero, saysOnceItHasNoHotKey } from './lib/nohotkey.mjs';
import { launch } from './lib/plain.mjs';
import { Program, waitFor } from './lib/program.mjs';
import { isViewable, key, keyDown, keyUp, requestClose } from './lib/x11.mjs';

// How long a key that should do nothing is given to do something anyway.
const settle = () => new Promise((r) => setTimeout(r, 400));

function focusedWindow() {
  return execFileSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).trim();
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

  // The program under WebDriver runs with --automation and so does not hold
  // the session's one-instance name: this launch is the session's instance,
  // goes on to the hot key and finds it taken.
  it('starts another program without the key while this one holds it, and says so once', async () => {
    const second = launch();
    try {
      const line = await saysOnceItHasNoHotKey(second);
      assert.match(line, /: the key combination Super\+E is already taken by another program\./);

      // The first keeps its key.
      key('super+e');
      await hidden('Super+E to still hide the first window');
      key('super+e');
      await shown('Super+E to still show the first window');

      await quitsWithZero(second);
    } finally {
      second.child.kill('SIGKILL');
    }
  });
});
