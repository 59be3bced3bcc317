// The tray icon as a panel sees it over D-Bus: its label, its clicks, its
// menu, and the countdown written into it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { existsSync, readFileSync } from 'node:fs';
import { popupMenus } from './lib/menus.mjs';
import { launch } from './lib/plain.mjs';
import { artifactsDir, Program, waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { findWindow, isViewable, key, requestClose, windowInfo } from './lib/x11.mjs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';

const TICK_MS = 200;

const settle = () => new Promise((r) => setTimeout(r, 300));

function focusedWindow() {
  return execFileSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).trim();
}

async function signalCounts(watcher) {
  return Object.fromEntries(
    (await watcher.ask('signals'))
      .split(' ')
      .filter(Boolean)
      .map((kv) => kv.split('=')),
  );
}

async function labelSignals(watcher) {
  const counts = await signalCounts(watcher);
  return {
    label: Number(counts.XAyatanaNewLabel ?? 0),
    title: Number(counts.NewTitle ?? 0),
    tooltip: Number(counts.NewToolTip ?? 0),
  };
}

const MENU_SHOWN = [
  { id: 1, label: 'Hide nivo-timer' },
  { id: 2, label: '---' },
  { id: 3, label: 'Quit' },
];
const MENU_HIDDEN = [{ id: 1, label: 'Show nivo-timer' }, ...MENU_SHOWN.slice(1)];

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
    // A left click stays ours (Activate); the menu is for the right click.
    assert.equal(await watcher.get('ItemIsMenu'), 'false');
    assert.notEqual(await watcher.get('Menu'), '/');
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
    // ContextMenu opens the item's own menu: it shows nothing by itself.
    await waitFor(() => popupMenus().length === 1, { what: 'the menu to open' });
    key('Escape');
    await waitFor(() => popupMenus().length === 0, { what: 'Escape to close the menu' });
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
  it('has a menu of Show/Hide as the window is, a separator and Quit, and tells hosts of a new label', async () => {
    const id = program.windowId;
    await waitFor(() => isViewable(id), { what: 'the window to show' });
    assert.deepEqual(await watcher.menu(), MENU_SHOWN);

    const before = Number((await signalCounts(watcher)).ItemsPropertiesUpdated ?? 0);
    requestClose(id);
    await waitFor(() => !isViewable(id), { what: 'the window to hide' });
    // Hosts that keep the layout they read take the new label from this signal.
    await waitFor(async () => Number((await signalCounts(watcher)).ItemsPropertiesUpdated ?? 0) > before, {
      what: 'the label change signal',
    });
    assert.deepEqual(await watcher.menu(), MENU_HIDDEN);
    assert.equal(await watcher.aboutToShow(), 'false', 'the ids stay, so the layout need not be read again');
  });

  it('shows and hides the window when Show/Hide is picked', async () => {
    const id = program.windowId;
    assert.equal(isViewable(id), false);
    await watcher.menuClick(1);
    await waitFor(() => isViewable(id), { what: 'Show to bring the window back' });
    await waitFor(() => focusedWindow() === id, { what: 'the window to take the focus' });
    await waitFor(async () => (await watcher.menu())[0].label === 'Hide nivo-timer', { what: 'the label to follow' });

    await watcher.menuClick(1);
    await waitFor(() => !isViewable(id), { what: 'Hide to hide the window' });
    await watcher.menuClick(2);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(isViewable(id), false, 'the separator does nothing');

    await watcher.menuClick(1);
    await waitFor(() => isViewable(id), { what: 'Show to bring the window back again' });
  });

  it('opens the same menu itself for a host that calls ContextMenu', async () => {
    const id = program.windowId;
    await waitFor(() => isViewable(id), { what: 'the window to show' });
    await watcher.contextMenu(200, 150);
    const [menu] = await waitFor(() => popupMenus(), { what: 'the menu to open' });
    execFileSync('import', ['-window', 'root', path.join(artifactsDir, 'tray-context-menu.png')]);
    const { x, y } = windowInfo(menu);
    assert.ok(
      Math.abs(x - 200) <= 2 && Math.abs(y - 150) <= 2,
      `the menu opens where the host asked, not at ${x},${y}`,
    );
    // Its first item is the same Show/Hide: picked with the keys, it hides the window.
    key('Down');
    key('Return');
    await waitFor(() => !isViewable(id), { what: 'Hide from the menu to hide the window' });
    await waitFor(() => popupMenus().length === 0, { what: 'the menu to close' });
    await watcher.activate();
    await waitFor(() => isViewable(id), { what: 'the window to come back' });
  });
});

// Every process that descends from `pid`, from /proc.
function descendants(pid) {
  const parents = new Map();
  for (const entry of execFileSync('ps', ['-e', '-o', 'pid=,ppid='], { encoding: 'utf8' }).trim().split('\n')) {
    const [child, parent] = entry.trim().split(/\s+/).map(Number);
    parents.set(child, parent);
  }
  const found = [];
  let frontier = [pid];
  while (frontier.length) {
    const next = [...parents].filter(([, parent]) => frontier.includes(parent)).map(([child]) => child);
    found.push(...next);
    frontier = next;
  }
  return found;
}

// A process that has ended is gone from /proc, or a zombie waiting for its parent.
function running(pid) {
  const stat = `/proc/${pid}/stat`;
  if (!existsSync(stat)) return false;
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(stat, 'utf8'));
  } catch {
    return false;
  }
}

describe('Quit in the tray menu', () => {
  it('ends the program the orderly way, with 0, and leaves no process behind', async () => {
    const watcher = await TrayWatcher.start();
    const run = launch();
    try {
      await watcher.waitForItem();
      const id = await waitFor(() => findWindow(run.child.pid), { what: 'the window' });
      await waitFor(() => isViewable(id), { what: 'the window to show' });
      // The engine's processes have started by the time the page shows.
      const family = await waitFor(() => (descendants(run.child.pid).length >= 2 ? descendants(run.child.pid) : null), {
        what: "the web engine's processes",
      });

      await watcher.menuClick(3);
      const ended = await run.exited;
      assert.deepEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr);
      await waitFor(() => family.every((pid) => !running(pid)), { what: `the processes ${family} to end` });
      await waitFor(async () => (await watcher.ask('items')) === '', { what: 'the tray item to go' });
    } finally {
      run.child.kill('SIGKILL');
      await watcher.stop();
    }
  });
});
