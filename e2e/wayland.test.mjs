// The program on a Wayland session with no X server at all: weston's
// headless back end, the tray over D-Bus as on X11, and the hot key from
// the desktop's GlobalShortcuts portal (a stand-in on the test's bus).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { HELP_BUTTON } from './lib/dialogs.mjs';
import { noHotKeyLines, quitsWithZero, saysOnceItHasNoHotKey } from './lib/nohotkey.mjs';
import { NotificationServer } from './lib/notifications.mjs';
import { launch } from './lib/plain.mjs';
import { ShortcutsPortal } from './lib/portal.mjs';
import { artifactsDir, Program, waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { Weston } from './lib/weston.mjs';

// How long a signal that should do nothing is given to do something anyway.
const settle = () => new Promise((r) => setTimeout(r, 400));

// WebDriver's screenshot never returns on weston's headless output; the
// compositor's own shows the window as the session does, title bar and all.
function screenshot(weston, name) {
  mkdirSync(artifactsDir, { recursive: true });
  return weston.screenshot(path.join(artifactsDir, `${name}.png`));
}

describe('on a Wayland session (weston, no X11)', () => {
  let weston;
  before(async () => {
    weston = await Weston.start();
  });
  after(async () => {
    await weston?.stop();
  });

  describe('with the GlobalShortcuts portal', () => {
    let portal;
    let watcher;
    let program;
    // The page sees its view hidden and shown as the window is; each change counted once.
    const visibility = () => program.execute('return document.visibilityState');
    const changes = () => program.execute('return window.__e2eVisibilityChanges');
    const becomes = (state, what) => waitFor(async () => (await visibility()) === state, { what });

    before(async () => {
      // Named as KDE names the key; the help dialog shows what the desktop bound.
      portal = await ShortcutsPortal.start({ trigger: 'Meta+E' });
      watcher = await TrayWatcher.start();
      program = await Program.start({ env: weston.env, x11: false });
      await program.execute(`window.__e2eVisibilityChanges = 0;
        document.addEventListener('visibilitychange', () => { window.__e2eVisibilityChanges += 1; });`);
    });
    after(async () => {
      await program?.stop();
      await watcher?.stop();
      await portal?.stop();
    });

    it('starts, loads the page, registers the tray and asks the portal for Super+E', async () => {
      assert.equal(await visibility(), 'visible');
      await watcher.waitForItem();
      assert.equal(await watcher.get('Id'), 'nivo-timer');
      assert.deepEqual(await portal.waitForBind(), [
        { id: 'show-hide', description: 'Show/Hide', preferred: 'LOGO+e' },
      ]);
      assert.equal(await portal.sessions(), 1, 'one session, held open');
      await waitFor(async () => (await program.invoke('get_show_hide_shortcut')).value === 'Meta+E', {
        what: 'the bound keys as the desktop names them',
      });

      // The help dialog names those keys; the page is clicked as WebDriver
      // can here, for weston's headless output has no pointer.
      await program.execute(`document.querySelector(arguments[0]).click()`, HELP_BUTTON);
      const showHide = () =>
        program.execute(`const label = [...document.querySelectorAll('[role=dialog] span')]
          .find((s) => s.textContent === 'Show/Hide');
          return label?.nextElementSibling?.textContent ?? null;`);
      await waitFor(async () => (await showHide()) === '(Meta + E)', { what: 'the help dialog to name Meta + E' });
      screenshot(weston, 'wayland-help');
      await program.execute(
        `document.querySelector('[role=dialog] button[aria-label=Close], [role=dialog] button').click()`,
      );
      await waitFor(async () => !(await program.execute('return !!document.querySelector("[role=dialog]")')), {
        what: 'the help dialog to close',
      });
      assert.equal(noHotKeyLines(program.log()), 0, program.log());
      screenshot(weston, 'wayland-presets');
      // The page has the whole 448 × 400 that the window is made for.
      assert.deepEqual(await program.execute('return [window.innerWidth, window.innerHeight]'), [448, 400]);
    });

    it('hides and shows the window on each press, once per press', async () => {
      await portal.waitForBind();
      await portal.press('show-hide');
      await becomes('hidden', 'a press to hide the window');
      await portal.press('show-hide');
      await becomes('visible', 'a second press to show the window');
      await settle();
      assert.equal(await changes(), 2);

      // A held key: the portal repeats Activated before the one Deactivated.
      await portal.activate('show-hide');
      await portal.activate('show-hide');
      await portal.activate('show-hide');
      await portal.deactivate('show-hide');
      await becomes('hidden', 'the held key to hide the window');
      await settle();
      assert.equal(await changes(), 3, 'a held key toggles once');
      assert.equal(await visibility(), 'hidden');

      // The release alone does nothing; the next press shows it again.
      await portal.deactivate('show-hide');
      await settle();
      assert.equal(await visibility(), 'hidden');
      await portal.press('show-hide', 'token-from-the-compositor');
      await becomes('visible', 'the press to show the window again');
      assert.equal(await portal.sessions(), 1, 'the session is still held');
    });

    it('brings the window back from the tray as on X11', async () => {
      await portal.press('show-hide');
      await becomes('hidden', 'a press to hide the window');
      await watcher.contextMenu();
      await settle();
      assert.equal(await visibility(), 'hidden', 'a right click leaves it hidden');
      await watcher.activate();
      await becomes('visible', 'a left click to bring the window back');
    });
  });

  // Each case: the program runs on without its hot key, says so once on
  // standard error and once as a desktop notification in the same words,
  // and quits with 0 when asked.
  const withoutHotKey = [
    { what: 'no portal on the bus', portal: null },
    { what: 'a portal that refuses the binding', portal: { refuse: true } },
  ];
  for (const c of withoutHotKey) {
    it(`starts without the hot key and says so once: ${c.what}`, async () => {
      const portal = c.portal && (await ShortcutsPortal.start(c.portal));
      const notifications = await NotificationServer.start();
      const run = launch([], { env: weston.env });
      try {
        const line = await saysOnceItHasNoHotKey(run);
        assert.equal(await notifications.count(), 1);
        assert.equal(await notifications.get('last', 'summary'), 'No global hot key');
        assert.equal(await notifications.get('last', 'body'), line, 'the same words');
        await quitsWithZero(run, { env: weston.env });
      } finally {
        run.child.kill('SIGKILL');
        await notifications.stop();
        await portal?.stop();
      }
    });
  }
});
