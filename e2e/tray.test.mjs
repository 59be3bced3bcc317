// The tray icon as a panel sees it over D-Bus: its label, its clicks, and
// the countdown written into it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Program, waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { isViewable, requestClose } from './lib/x11.mjs';
import { execFileSync } from 'node:child_process';

const TICK_MS = 200;

const settle = () => new Promise((r) => setTimeout(r, 300));

function focusedWindow() {
  return execFileSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).trim();
}

async function labelSignals(watcher) {
  const counts = Object.fromEntries(
    (await watcher.ask('signals'))
      .split(' ')
      .filter(Boolean)
      .map((kv) => kv.split('=')),
  );
  return {
    label: Number(counts.XAyatanaNewLabel ?? 0),
    title: Number(counts.NewTitle ?? 0),
    tooltip: Number(counts.NewToolTip ?? 0),
  };
}

describe('the tray icon', () => {
  let watcher;
  let program;
  before(async () => {
    watcher = await TrayWatcher.start();
    program = await Program.start({ env: { NIVO_TICK_MS: String(TICK_MS) } });
    await watcher.waitForItem();
  });
  after(async () => {
    await program?.stop();
    await watcher?.stop();
  });

  it('registers with the panel, with its image and no label at start', async () => {
    assert.equal(await watcher.get('Id'), 'nivo-timer');
    assert.match(await watcher.ask('pixmap'), /^32x32 4096 /);
    assert.equal(await watcher.label(), '');
    assert.equal(await watcher.title(), '');
    assert.equal(await watcher.get('ItemIsMenu'), 'false');
  });

  it('shows the text of set_tray_title unchanged, and tells the panel each time', async () => {
    for (const text of ['12:34', '  ⏱ 5 min  ', '']) {
      const before = await labelSignals(watcher);
      const reply = await program.invoke('set_tray_title', { title: text });
      assert.deepEqual({ ok: reply.ok, value: reply.value }, { ok: true, value: null }, text);
      assert.equal(await watcher.label(), text);
      assert.equal(await watcher.title(), text);
      // Panels that show no label show the tooltip on hover: it carries the same text.
      assert.equal(await watcher.get('ToolTip'), `('', [], 'nivo-timer', '${text}')`);
      // A panel re-reads the label only when the item says it changed.
      await waitFor(
        async () => {
          const now = await labelSignals(watcher);
          return now.label > before.label && now.title > before.title && now.tooltip > before.tooltip;
        },
        { what: `the change signals for "${text}"` },
      );
    }
    const refused = await program.invoke('set_tray_title', { title: 5 });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /^invalid args `title` for command `set_tray_title`: /);
    assert.equal(await watcher.label(), '');
  });

  it('brings the hidden window back on a left click only', async () => {
    requestClose(program.windowId);
    await waitFor(() => !isViewable(program.windowId), { what: 'the window to hide' });

    await watcher.contextMenu();
    await watcher.ask('secondary-activate');
    await watcher.ask('scroll');
    await settle();
    assert.equal(isViewable(program.windowId), false, 'right click, middle click and scroll leave it hidden');

    await watcher.activate();
    await waitFor(() => isViewable(program.windowId), { what: 'the window to come back' });
    await waitFor(() => focusedWindow() === program.windowId, { what: 'the window to take the focus' });
    program.screenshot('tray-activated');
  });

  it('carries a running countdown in its label, one change per tick, and "--:--" after cancel', async () => {
    const start = await program.invoke('start_timer_v2', { minutes: 1 });
    assert.equal(start.ok, true, start.error);

    const seen = [];
    await waitFor(
      async () => {
        const label = await watcher.label();
        if (seen[seen.length - 1] !== label) seen.push(label);
        return seen.length >= 5;
      },
      { timeout: 10000, interval: 20, what: 'five countdown labels' },
    );
    program.screenshot('tray-countdown');

    // Polling far faster than the tick sees every value, in order.
    assert.deepEqual(seen, ['01:00', '00:59', '00:58', '00:57', '00:56']);

    const cancel = await program.invoke('cancel_timer_v2', {});
    assert.equal(cancel.ok, true, cancel.error);
    assert.equal(await watcher.label(), '--:--');
    await new Promise((r) => setTimeout(r, TICK_MS * 2));
    assert.equal(await watcher.label(), '--:--', 'no tick rewrites the label after cancel');
    assert.equal(await watcher.title(), '--:--');
  });
});
