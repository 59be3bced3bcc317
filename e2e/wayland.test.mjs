// The program on a Wayland session with no X server at all: weston's
// headless back end, the tray over D-Bus as on X11, and the hot key from
// the desktop's GlobalShortcuts portal (a stand-in on the test's bus, in
// the models of the desktops we cannot run here; the real Plasma 5.27
// portal has a file of its own).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { HELP_BUTTON } from './lib/dialogs.mjs';
import { noHotKeyLines, quitsWithZero, saysOnceItHasNoHotKey } from './lib/nohotkey.mjs';
import { NotificationServer } from './lib/notifications.mjs';
import { launch, xdgHome } from './lib/plain.mjs';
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
      assert.equal(await portal.waitForActive('show-hide'), 'Meta+E');
      assert.deepEqual(await portal.asked(), [{ id: 'show-hide', description: 'Show/Hide', preferred: 'LOGO+e' }]);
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
      await portal.waitForActive('show-hide');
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

  // Each desktop's portal, first start and restart: the calls the program
  // makes, what pops up, one toggle per press (another program's presses
  // ignored), and the keys the user chose in between kept.
  const desktops = [
    {
      model: 'documented',
      calls: ['CreateSession+shortcuts', 'ListShortcuts', 'BindShortcuts'],
      dialogs: 0,
    },
    // Binds from CreateSession; a BindShortcuts would open its settings page.
    { model: 'plasma5', calls: ['CreateSession+shortcuts', 'ListShortcuts'], dialogs: 0 },
    // Binds only through BindShortcuts, every session; asks once, at the first.
    {
      model: 'plasma6',
      calls: ['CreateSession+shortcuts', 'ListShortcuts', 'BindShortcuts'],
      dialogs: 1,
    },
  ];
  for (const desktop of desktops) {
    it(`gets its key from a ${desktop.model} portal at every start and keeps the user's keys`, async () => {
      const portal = await ShortcutsPortal.start({ model: desktop.model, trigger: 'Meta+E' });
      let program;
      try {
        const bound = () => program.invoke('get_show_hide_shortcut').then((r) => r.value);
        const visibility = () => program.execute('return document.visibilityState');
        const becomes = (state, what) => waitFor(async () => (await visibility()) === state, { what });
        const togglesOncePerPress = async () => {
          await program.execute(`window.__e2eChanges = 0;
            document.addEventListener('visibilitychange', () => { window.__e2eChanges += 1; });`);
          await portal.activateOther('show-hide');
          await portal.press('show-hide');
          await becomes('hidden', 'a press to hide the window');
          await portal.activateOther('show-hide');
          await portal.press('show-hide');
          await becomes('visible', 'a second press to show the window');
          await settle();
          assert.equal(await program.execute('return window.__e2eChanges'), 2, "another program's presses do nothing");
        };

        program = await Program.start({ env: weston.env, x11: false });
        assert.equal(await portal.waitForActive('show-hide'), 'Meta+E');
        assert.deepEqual(await portal.calls(), desktop.calls);
        assert.deepEqual(await portal.asked(), [{ id: 'show-hide', description: 'Show/Hide', preferred: 'LOGO+e' }]);
        await waitFor(async () => (await bound()) === 'Meta+E', { what: 'the keys the desktop bound' });
        await togglesOncePerPress();
        // The user picks other keys in the desktop's settings while it runs.
        await portal.change('show-hide', 'Ctrl+Alt+T');
        await waitFor(async () => (await bound()) === 'Ctrl+Alt+T', { what: 'the keys the user chose' });
        assert.equal(noHotKeyLines(program.log()), 0, program.log());
        const home = program.home;
        await program.stop();
        program = null;
        assert.equal(await portal.count('closes'), 1, 'the session closed at the exit');

        program = await Program.start({ env: weston.env, x11: false, home });
        assert.equal(await portal.waitForActive('show-hide'), 'Ctrl+Alt+T', "the user's keys, not ours");
        assert.deepEqual(await portal.calls(), [...desktop.calls, ...desktop.calls], 'the same sequence again');
        await waitFor(async () => (await bound()) === 'Ctrl+Alt+T', { what: "the user's keys after a restart" });
        await togglesOncePerPress();
        assert.equal(await portal.count('pages'), 0, 'no settings page, at either start');
        assert.equal(await portal.count('dialogs'), desktop.dialogs);
        assert.equal(noHotKeyLines(program.log()), 0, program.log());
      } finally {
        await program?.stop();
        await portal.stop();
      }
    });
  }

  // Each orderly way out closes the portal session before the program
  // leaves the bus. Ctrl+Q needs real keys: weston then runs in a window of
  // the test's X display, which carries them.
  const ends = async (run) => {
    const ended = await run.exited;
    assert.deepEqual([ended.code, ended.signal], [0, null], ended.stderr);
  };
  const exits = [
    { how: '--quit', quit: (run, session) => quitsWithZero(run, { env: session.env }) },
    {
      how: 'SIGTERM',
      quit: (run) => {
        run.child.kill('SIGTERM');
        return ends(run);
      },
    },
    {
      how: 'Ctrl+Q',
      keys: true,
      quit: (run, session) => {
        session.key('ctrl+q');
        return ends(run);
      },
    },
  ];
  for (const exit of exits) {
    it(`closes its portal session at ${exit.how}`, async () => {
      const portal = await ShortcutsPortal.start();
      const session = exit.keys ? await Weston.start({ x11: true }) : weston;
      const run = launch([], { env: session.env });
      try {
        await portal.waitForActive('show-hide');
        assert.equal(await portal.sessions(), 1);
        await exit.quit(run, session);
        await waitFor(async () => (await portal.count('closes')) === 1, { what: 'Session.Close' });
        assert.equal(await portal.sessions(), 0);
      } finally {
        run.child.kill('SIGKILL');
        await portal.stop();
        if (session !== weston) await session.stop();
      }
    });
  }

  // Each case: the program runs on without its hot key, says so once on
  // standard error and once as a desktop notification in the same words,
  // and quits with 0 when asked.
  const withoutHotKey = [
    { what: 'no portal on the bus', portal: null },
    { what: 'a portal that refuses a session', portal: { refuseSession: true } },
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

  it('tells the desktop once for each reason, and standard error at every start', async () => {
    const notifications = await NotificationServer.start();
    const dirs = xdgHome();
    let portal;
    const start = async () => {
      const run = launch([], { env: { ...weston.env, ...dirs } });
      try {
        const line = await saysOnceItHasNoHotKey(run);
        await quitsWithZero(run, { env: weston.env });
        return line;
      } finally {
        run.child.kill('SIGKILL');
      }
    };
    try {
      const first = await start();
      assert.equal(await notifications.count(), 1);
      assert.equal(await start(), first, 'the same reason, said again on standard error');
      assert.equal(await notifications.count(), 1, 'but not again on the desktop');

      portal = await ShortcutsPortal.start({ refuse: true });
      const changed = await start();
      assert.notEqual(changed, first);
      assert.equal(await notifications.count(), 2, 'a changed reason is news');
      assert.equal(await notifications.get('last', 'body'), changed);
    } finally {
      await notifications.stop();
      await portal?.stop();
    }
  });
});
