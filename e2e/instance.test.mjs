// One program per session, and every way out of it.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { launch, runToEnd } from './lib/plain.mjs';
import { waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { findWindow, focusWindow, isViewable, key, requestClose } from './lib/x11.mjs';

describe('one instance per session', () => {
  let watcher;
  let first;
  let id;

  // A first instance with its window shown and its tray item registered.
  async function startFirst() {
    first = launch();
    await watcher.waitForItem();
    id = await waitFor(() => findWindow(first.child.pid), { what: 'the first instance window' });
    await waitFor(() => isViewable(id), { what: 'the window to show' });
  }
  const itemsGone = () => waitFor(async () => (await watcher.ask('items')) === '', { what: 'the tray item to go' });

  before(async () => {
    watcher = await TrayWatcher.start();
  });
  afterEach(async () => {
    if (first && first.child.exitCode === null && first.child.signalCode === null) {
      first.child.kill('SIGKILL');
      await first.exited;
    }
    first = undefined;
  });
  after(async () => {
    await watcher?.stop();
  });

  it('a second launch brings the hidden window back and ends with 0', async () => {
    await startFirst();
    requestClose(id);
    await waitFor(() => !isViewable(id), { what: 'the close request to hide the window' });

    const second = await runToEnd();
    assert.equal(second.code, 0, second.stderr);
    assert.equal(second.stderr, '', 'a launch that hands over says nothing');
    await waitFor(() => isViewable(id), { what: 'the second launch to show the first window' });
    assert.equal(first.child.exitCode, null, 'the first instance keeps running');
    assert.equal((await watcher.ask('items')).split(' ').filter(Boolean).length, 1, 'still one tray item');
  });

  it('--quit ends the running instance with 0 and its tray item leaves', async () => {
    await startFirst();
    const quit = await runToEnd(['--quit']);
    assert.equal(quit.code, 0, quit.stderr);
    const ended = await first.exited;
    assert.deepEqual([ended.code, ended.signal], [0, null], ended.stderr);
    await itemsGone();
  });

  it('--quit with none running ends with 1 and says why', async () => {
    const quit = await runToEnd(['--quit']);
    assert.equal(quit.code, 1);
    assert.match(quit.stderr, /^nivo-timer is not running/);
  });

  it('Ctrl+Q in the window quits', async () => {
    await startFirst();
    focusWindow(id);
    key('ctrl+q');
    const ended = await first.exited;
    assert.deepEqual([ended.code, ended.signal], [0, null], ended.stderr);
    await itemsGone();
  });

  for (const signal of ['SIGTERM', 'SIGINT']) {
    it(`${signal} quits with 0`, async () => {
      await startFirst();
      first.child.kill(signal);
      const ended = await first.exited;
      assert.deepEqual([ended.code, ended.signal], [0, null], ended.stderr);
      await itemsGone();
    });
  }

  it('a launch after the first has quit runs as the new first', async () => {
    await startFirst();
    first.child.kill('SIGTERM');
    await first.exited;
    await itemsGone();
    await startFirst();
    assert.equal(first.child.exitCode, null);
  });
});
