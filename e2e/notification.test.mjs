// The desktop notification at a period's end: sent when the window is out
// of sight, worded by the kind of period, and clicking it brings the
// window back; never sent while the user is looking at the window.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { NotificationServer } from './lib/notifications.mjs';
import { Program, waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { focusWindow, isViewable, requestClose } from './lib/x11.mjs';

const TICK_MS = 20;
const COMPLETED = 'timer_v2://completed';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('the notification at a period’s end', () => {
  let server;
  let watcher;
  let program;
  let completions = 0;

  // Starts a one-minute period and waits for the page to hear its end.
  async function runPeriod(mode) {
    const reply = await program.invoke('start_timer_v2', { minutes: 1, mode });
    assert.equal(reply.ok, true, reply.error);
    completions += 1;
    await waitFor(async () => (await program.events()).filter((e) => e.name === COMPLETED).length === completions, {
      timeout: 15000,
      what: 'the period to end',
    });
  }
  async function hide() {
    requestClose(program.windowId);
    await waitFor(() => !isViewable(program.windowId), { what: 'the window to hide' });
  }

  before(async () => {
    server = await NotificationServer.start();
    watcher = await TrayWatcher.start();
    program = await Program.start({ env: { NIVO_TICK_MS: String(TICK_MS) } });
    await watcher.waitForItem();
    await program.record(COMPLETED);
  });
  beforeEach(async () => {
    // Every case starts with the window shown and typed into.
    await program.invoke('show_window');
    await waitFor(() => isViewable(program.windowId), { what: 'the window to show' });
    focusWindow(program.windowId);
  });
  after(async () => {
    await program?.stop();
    await watcher?.stop();
    await server?.stop();
  });

  it('a focus period ending out of sight sends one notification, and clicking it shows the window', async () => {
    const before = await server.count();
    await hide();
    await runPeriod('focus');
    await server.waitForCount(before + 1);
    const fields = {};
    for (const field of ['summary', 'body', 'actions', 'hint:sound-name', 'hint:desktop-entry', 'app_name'])
      fields[field] = await server.get('last', field);
    assert.deepEqual(fields, {
      summary: 'Focus period complete',
      body: '1 minute of focus done: time for a break.',
      actions: 'default,Show',
      'hint:sound-name': 'complete',
      'hint:desktop-entry': 'com.quillon.nivo-timer',
      app_name: 'nivo-timer',
    });
    assert.notEqual(await server.get('last', 'app_icon'), '', 'the program names its icon');

    await hide();
    await server.invoke(await server.get('last', 'id'));
    await waitFor(() => isViewable(program.windowId), { what: 'the click to show the window' });
    await sleep(300);
    assert.equal(await server.count(), before + 1, 'one notification per period');
  });

  it('a rest ending out of sight says it is back to work', async () => {
    const before = await server.count();
    await hide();
    await runPeriod('rest');
    await server.waitForCount(before + 1);
    assert.equal(await server.get('last', 'summary'), 'Rest complete');
    assert.equal(await server.get('last', 'body'), '1 minute of rest done: back to work.');
  });

  it('a period ending while the window is shown and focused sends nothing', async () => {
    const before = await server.count();
    await runPeriod('focus');
    await sleep(500);
    assert.equal(await server.count(), before);
  });
});
