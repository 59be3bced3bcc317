// Settings, theme and help on the real binary: the settings file in the data
// folder, the theme across restarts and the desktop's dark preference, and the
// help dialog's link and ways to close.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, describe, it } from 'node:test';
import {
  clickOn,
  clickPoint,
  HELP_BUTTON,
  openDialog,
  openThemeMenu,
  pickTheme,
  press,
  rootClass,
  SETTINGS_BUTTON,
  settingsFile,
  waitForDialog,
  waitForNoDialog,
} from './lib/dialogs.mjs';
import { installRecordingOpener } from './lib/opener.mjs';
import { trackedPrograms, waitFor } from './lib/program.mjs';
import { typeText } from './lib/screens.mjs';
import { buildDir, focusWindow } from './lib/x11.mjs';

// Every program a test starts ends with the test, passed or failed.
const { start, stop, stopAll } = trackedPrograms();

// The theme provider reads the store once it is on screen.
function waitForLook(program, look) {
  return waitFor(async () => (await rootClass(program)) === look, { what: `the root to be "${look}"` });
}

// The desktop's appearance through a stand-in Settings portal on the test bus.
async function startPortal(scheme) {
  const portal = spawn(path.join(buildDir, 'fake_settings_portal'), [String(scheme)], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const first = await new Promise((resolve) => portal.stdout.once('data', (d) => resolve(String(d).trim())));
  assert.equal(first, 'ready');
  return {
    stop: () =>
      new Promise((resolve) => {
        portal.on('exit', resolve);
        portal.stdin.end();
      }),
  };
}

describe('the theme and the settings file', () => {
  afterEach(stopAll);

  it('a picked theme shows at once, reaches setting.json about 100 ms later and comes back after a restart', async () => {
    let program = await start();
    await waitForLook(program, 'light');
    const file = settingsFile(program);
    assert.equal(existsSync(file), false, 'nothing is written before a change');

    await clickOn(program, SETTINGS_BUTTON);
    await waitForDialog(program, 'Settings');
    program.screenshot('settings-dialog-light');
    await openThemeMenu(program);
    program.screenshot('theme-menu-light');
    const picked = Date.now();
    await pickTheme(program, 'Dark');
    await waitForLook(program, 'dark');
    await waitFor(() => existsSync(file), { what: 'setting.json' });
    const written = statSync(file).mtimeMs - picked;
    assert.ok(written >= 90 && written < 2000, `written ${written} ms after the pick`);
    assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')), { theme: 'dark', nickname: '' });
    assert.match(readFileSync(file, 'utf8'), /^\{\n {2}"[a-z]+": "[^"]*",\n {2}"[a-z]+": "[^"]*"\n\}$/);
    await waitForDialog(program, 'Settings');
    program.screenshot('settings-dialog-dark');
    await openThemeMenu(program);
    program.screenshot('theme-menu-dark');
    press(program, 'Escape');

    const home = program.home;
    await stop(program);
    program = await start({ home });
    await waitForLook(program, 'dark');
    await stop(program);
  });

  it('a saved nickname survives a restart', async () => {
    let program = await start();
    await clickOn(program, SETTINGS_BUTTON);
    await waitForDialog(program, 'Settings');
    assert.equal(await program.execute('return document.activeElement.placeholder'), 'Nickname');
    focusWindow(program.windowId);
    typeText('Ada Lovelace');
    await waitFor(async () => (await program.execute('return document.activeElement.value')) === 'Ada Lovelace', {
      what: 'the typed name in the field',
    });
    await clickOn(program, '.settings-nickname button');
    const file = settingsFile(program);
    await waitFor(() => existsSync(file) && JSON.parse(readFileSync(file, 'utf8')).nickname === 'Ada Lovelace', {
      what: 'the nickname in setting.json',
    });
    const home = program.home;
    await stop(program);

    program = await start({ home });
    await clickOn(program, SETTINGS_BUTTON);
    await waitForDialog(program, 'Settings');
    assert.equal(await program.execute('return document.activeElement.value'), 'Ada Lovelace');
    await stop(program);
  });

  it('a malformed setting.json starts with the defaults and stays untouched through a run', async () => {
    const broken = '{"theme": "dark", oops';
    let file;
    const program = await start({
      prepare: ({ XDG_DATA_HOME }) => {
        const folder = path.join(XDG_DATA_HOME, 'com.quillon.nivo-timer');
        mkdirSync(folder, { recursive: true });
        file = path.join(folder, 'setting.json');
        writeFileSync(file, broken);
      },
    });
    await waitForLook(program, 'light');
    await clickOn(program, SETTINGS_BUTTON);
    await waitForDialog(program, 'Settings');
    assert.equal(await program.execute('return document.activeElement.value'), '');
    await stop(program);
    assert.equal(readFileSync(file, 'utf8'), broken);
  });

  for (const [scheme, look] of [
    [1, 'dark'],
    [2, 'light'],
  ]) {
    it(`"system" follows the desktop's preference: color-scheme ${scheme} gives ${look}`, async () => {
      const portal = await startPortal(scheme);
      try {
        const program = await start();
        await waitForLook(program, look);
        await stop(program);
      } finally {
        await portal.stop();
      }
    });
  }
});

describe('the help dialog', () => {
  let program;
  let opened;
  after(stopAll);

  it('lists the Linux shortcuts, light and dark', async () => {
    program = await start({
      prepare: (dirs) => {
        opened = installRecordingOpener(dirs);
      },
    });
    await waitForLook(program, 'light');
    await clickOn(program, HELP_BUTTON);
    await waitForDialog(program, 'Help');
    const rows = await program.execute(
      `return [...document.querySelectorAll('.help-shortcuts > *')].map((cell) => cell.textContent)`,
    );
    assert.deepEqual(rows, [
      'Show/Hide',
      '(Super + E)',
      'Start timer',
      '(Ctrl + number)',
      'Pause/Resume',
      '(Space)',
      'Cancel',
      '(Ctrl + K)',
    ]);
    assert.equal(await program.execute('return document.activeElement.textContent'), 'Close');
    program.screenshot('help-dialog-light');
    await program.execute(`document.documentElement.classList.replace('light', 'dark')`);
    await new Promise((r) => setTimeout(r, 200));
    program.screenshot('help-dialog-dark');
    await program.execute(`document.documentElement.classList.replace('dark', 'light')`);
  });

  it('sends the contact link to the default handler and stays open', async () => {
    await clickOn(program, '.help-contact-link');
    await waitFor(() => opened().length === 1, { what: 'the launch' });
    assert.match(opened()[0], /^https:\/\//);
    assert.equal(await openDialog(program), 'Help');
    assert.equal(await program.session.url(), 'nivo://localhost/index.html');
  });

  for (const [how, close] of [
    ['Escape', () => press(program, 'Escape')],
    ['a click on the overlay', () => clickPoint(program, 8, 392)],
    ['the close button', () => clickOn(program, '.dialog-close')],
  ]) {
    it(`closes on ${how}`, async () => {
      if ((await openDialog(program)) !== 'Help') {
        await clickOn(program, HELP_BUTTON);
        await waitForDialog(program, 'Help');
      }
      await close();
      await waitForNoDialog(program);
    });
  }
});
