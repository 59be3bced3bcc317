// The tray icon and the window on a real Xfce desktop: xfce4-panel's
// status tray draws the icon and, on a right click, the menu it reads over
// D-Bus; xfwm4 manages the window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { popupMenus } from './lib/menus.mjs';
import { artifactsDir, Program, waitFor } from './lib/program.mjs';
import { isViewable, key, requestClose, windowInfo } from './lib/x11.mjs';
import { Xfce } from './lib/xfce.mjs';

const settle = (ms = 300) => new Promise((r) => setTimeout(r, ms));

function rootScreenshot(name) {
  mkdirSync(artifactsDir, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(artifactsDir, `${name}.png`)]);
}

function click(x, y, button) {
  // No --sync: it waits for the pointer to move, and it may be there already.
  execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', String(button)]);
}

describe('on an Xfce desktop', () => {
  let xfce;
  let program;
  let id;
  let icon;

  before(async () => {
    xfce = await Xfce.start();
    program = await Program.start();
    id = program.windowId;
    await waitFor(() => isViewable(id), { what: 'the window to show' });
    icon = await waitFor(() => xfce.trayIcon(), { what: 'the icon in the panel' });
  });
  after(async () => {
    await program?.stop();
    await xfce?.stop();
  });

  it("opens the item's menu on a right click in the panel, and its Hide hides the window", async () => {
    click(icon.x, icon.y, 3);
    const [menu] = await waitFor(() => popupMenus(), { what: 'the panel to open the menu' });
    await settle();
    rootScreenshot('xfce-tray-menu');
    const { y } = windowInfo(menu);
    assert.ok(y >= icon.y, 'the menu opens below the icon');
    // The panel draws what it read: its first row is our Show/Hide.
    key('Down');
    key('Return');
    await waitFor(() => !isViewable(id), { what: "the menu's Hide to hide the window" });
    await waitFor(() => popupMenus().length === 0, { what: 'the menu to close' });
  });

  it('keeps its place under xfwm4 across hide and show by the panel and the hot key', async () => {
    click(icon.x, icon.y, 1);
    await waitFor(() => isViewable(id), { what: 'a left click in the panel to show the window' });
    execFileSync('xdotool', ['windowmove', id, '640', '420']);
    await waitFor(() => Math.abs(windowInfo(id).x - 640) <= 40, { what: 'the window to move' });
    await settle();
    const there = windowInfo(id);
    const ways = [
      ['a left click in the panel', () => click(icon.x, icon.y, 1)],
      ['Super+E', () => key('super+e')],
    ];
    for (const [what, show] of ways) {
      requestClose(id);
      await waitFor(() => !isViewable(id), { what: `the close button to hide the window before ${what}` });
      show();
      await waitFor(() => isViewable(id), { what: `${what} to show the window` });
      await settle();
      const now = windowInfo(id);
      assert.ok(
        Math.abs(now.x - there.x) <= 3 && Math.abs(now.y - there.y) <= 3,
        `${what}: the window is at ${now.x},${now.y}, not back at ${there.x},${there.y}`,
      );
    }
    rootScreenshot('xfce-kept-place');
  });
});
