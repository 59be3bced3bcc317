// The show/hide key from the real GlobalShortcuts portal of Debian's
// packages: xdg-desktop-portal 1.16 with Plasma 5.27's back end and
// kglobalaccel5, the program on a Wayland session (weston, no X11).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { HELP_BUTTON } from './lib/dialogs.mjs';
import { KdePortal, qtKey } from './lib/kde_portal.mjs';
import { noHotKeyLines } from './lib/nohotkey.mjs';
import { artifactsDir, Program, waitFor } from './lib/program.mjs';
import { Weston } from './lib/weston.mjs';

// kglobalaccel files a program without an app id under its session token.
const COMPONENT = 'com_quillon_nivo_timer';

describe('with Plasma 5.27 portal and kglobalaccel (real, from Debian)', () => {
  let weston;
  let kde;
  let program;
  before(async () => {
    weston = await Weston.start();
    kde = await KdePortal.start();
  });
  after(async () => {
    await program?.stop();
    await kde?.stop();
    await weston?.stop();
  });

  const bound = () => program.invoke('get_show_hide_shortcut').then((r) => r.value);
  const visibility = () => program.execute('return document.visibilityState');
  const becomes = (state, what) => waitFor(async () => (await visibility()) === state, { what });
  const ours = () => kde.components().filter((c) => c !== 'kglobalaccel');
  const start = async (home) => {
    program = await Program.start({ env: weston.env, x11: false, home });
    await waitFor(async () => (await bound()) !== null, { timeout: 20000, what: 'the desktop to bind the key' });
  };
  const restart = async () => {
    const { home } = program;
    await program.stop();
    await start(home);
  };
  const pressTwice = async () => {
    kde.invoke(COMPONENT, 'show-hide');
    await becomes('hidden', "the desktop's press to hide the window");
    kde.invoke(COMPONENT, 'show-hide');
    await becomes('visible', "the desktop's press to show the window");
  };
  const saysNothingAndOpensNothing = () => {
    assert.equal(noHotKeyLines(program.log()), 0, program.log());
    assert.deepEqual(kde.opened(), [], 'no settings page opened');
  };

  it('binds Meta+E as one kglobalaccel component, and each press toggles the window', async () => {
    await start();
    assert.equal(await bound(), 'Meta+E');
    assert.deepEqual(ours(), [COMPONENT], kde.log());
    assert.deepEqual(kde.shortcuts(COMPONENT), [
      { id: 'show-hide', description: 'Show/Hide', keys: [qtKey('Meta+E')], defaults: [qtKey('Meta+E')] },
    ]);
    await pressTwice();

    // The help dialog names the keys as the desktop does.
    await program.execute(`document.querySelector(arguments[0]).click()`, HELP_BUTTON);
    const row = () =>
      program.execute(`const label = [...document.querySelectorAll('[role=dialog] span')]
        .find((s) => s.textContent === 'Show/Hide');
        return label?.nextElementSibling?.textContent ?? null;`);
    await waitFor(async () => (await row()) === '(Meta + E)', { what: 'the help dialog to name Meta + E' });
    mkdirSync(artifactsDir, { recursive: true });
    weston.screenshot(path.join(artifactsDir, 'kde-portal-help.png'));
    saysNothingAndOpensNothing();
  });

  it('keeps its one component at a restart, and the keys the user chose', async () => {
    await restart();
    assert.equal(await bound(), 'Meta+E');
    assert.deepEqual(ours(), [COMPONENT], 'the same component, no second one');
    saysNothingAndOpensNothing();

    // The user picks other keys, as the desktop's shortcut settings page does.
    kde.setKeys(COMPONENT, 'show-hide', 'Show/Hide', 'Ctrl+Alt+T');
    await waitFor(async () => (await bound()) === 'Ctrl+Alt+T', { what: 'the running program to follow' });

    await restart();
    assert.equal(await bound(), 'Ctrl+Alt+T', "the user's keys, not ours");
    assert.deepEqual(kde.shortcuts(COMPONENT)[0].keys, [qtKey('Ctrl+Alt+T')]);
    assert.deepEqual(ours(), [COMPONENT]);
    await pressTwice();
    saysNothingAndOpensNothing();
  });
});
