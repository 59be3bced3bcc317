// The page as a screen reader and the keyboard meet it, on the real binary:
// the desktop's accessibility bus (at-spi2-core) on the test's private
// session, read from the desktop root as Orca reads it; axe-core's rules run
// in the real engine on every screen in both looks; Tab, Escape and the
// focus ring with real keys; the desktop's reduced-motion and large-text
// settings through GTK's own settings file.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { accessibleTree, formatTree, pageOf, startAccessibilityBus, walkTree } from './lib/atspi.mjs';
import { clickOn, HELP_BUTTON, press, SETTINGS_BUTTON, waitForDialog, waitForNoDialog } from './lib/dialogs.mjs';
import { artifactsDir, Program, waitFor } from './lib/program.mjs';
import { currentScreen, setLook, waitForScreen } from './lib/screens.mjs';
import { findWindow, focusWindow } from './lib/x11.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// What a reader meets on each screen, in reading order: every focusable
// object and the objects that say where the reader is (dialogs, menus, the
// clock). A RegExp stands for a name that changes while the test looks.
const TIME_LEFT = /^\d+ minutes?( \d+ seconds?)? left$/;
const EXPECTED = {
  presets: [
    ['push button', 'Help'],
    ['push button', 'Settings'],
    ['push button', 'Start 5 minutes of focus (Ctrl + 1)'],
    ['push button', 'Start 15 minutes of focus (Ctrl + 2)'],
    ['push button', 'Start 30 minutes of focus (Ctrl + 3)'],
    ['push button', 'Start 60 minutes of focus (Ctrl + 4)'],
    ['push button', 'Take a 5-minute break (Ctrl + 5)'],
  ],
  help: [
    ['dialog', 'Help'],
    ['link', 'Contact the maker (opens in your browser)'],
    ['push button', 'Close'],
  ],
  settings: [
    ['dialog', 'Settings'],
    ['entry', 'User Name'],
    ['push button', 'Save user name'],
    ['combo box', 'Toggle theme'],
    ['push button', 'Close'],
  ],
  themeMenu: [
    ['menu', 'Toggle theme'],
    ['menu item', 'Light'],
    ['menu item', 'Dark'],
    ['menu item', 'System'],
  ],
  running: [
    ['push button', 'Cancel'],
    ['timer', TIME_LEFT],
    ['entry', 'Memo'],
    ['push button', 'Pause'],
  ],
  paused: [
    ['push button', 'Cancel'],
    ['timer', /^\d+ minutes?( \d+ seconds?)? left, paused$/],
    ['entry', 'Memo'],
    ['push button', 'Resume'],
  ],
  completion: [
    ['push button', 'Take a break'],
    ['push button', 'Continue: back to presets (Ctrl + Enter)'],
  ],
};
const LANDMARK_ROLES = new Set(['dialog', 'alert', 'menu', 'timer']);

// Tab's way round each screen and dialog, by the names of what gets the focus.
const TAB_ORDER = {
  presets: EXPECTED.presets.map(([, name]) => name),
  help: ['Close', 'Contact the maker (opens in your browser)'],
  settings: ['User Name', 'Save user name', 'Toggle theme', 'Close'],
  running: ['Cancel', 'Memo', 'Pause'],
  completion: ['Take a break', 'Continue: back to presets (Ctrl + Enter)'],
};

describe('read by a screen reader, worked by the keyboard alone', () => {
  let bus;
  let program;
  const axeFindings = [];

  before(async () => {
    bus = await startAccessibilityBus();
    // A 20 ms tick: the 5-minute period ends in about 6 s, the hour lasts
    // long enough to read its screen.
    program = await Program.start({ env: { NO_AT_BRIDGE: '0', NIVO_TICK_MS: '20' } });
    focusWindow(program.windowId);
  });
  after(async () => {
    await program?.stop();
    await bus?.stop();
    if (axeFindings.length) {
      mkdirSync(artifactsDir, { recursive: true });
      writeFileSync(path.join(artifactsDir, 'axe-summary.json'), JSON.stringify(axeFindings, null, 2));
    }
  });

  const key = (chord) => press(program, chord);

  // Each test starts on the presets with nothing open, whatever the one before left.
  beforeEach(async () => {
    for (
      let i = 0;
      i < 3 && (await program.execute('return !!document.querySelector("[role=dialog], [role=menu]")'));
      i++
    ) {
      key('Escape');
      await pause(300);
    }
    const screen = await currentScreen(program);
    if (screen === 'focus' || screen === 'rest') key('ctrl+k');
    if (screen === 'complete') key('ctrl+Return');
    await waitForScreen(program, 'select');
  });

  // The page's part of the tree, once it shows what `ready` waits for (the
  // engine builds the tree a little after the DOM changes).
  async function readPage(ready) {
    let page = null;
    await waitFor(
      async () => {
        page = pageOf(await accessibleTree(program.pid()));
        return page && ready(page);
      },
      { timeout: 15000, interval: 200, what: 'the accessibility tree to show the screen' },
    );
    return page;
  }

  function significant(page) {
    const out = [];
    for (const [node] of walkTree(page)) {
      if (node === page) continue;
      if (node.states.includes('focusable') || LANDMARK_ROLES.has(node.role)) out.push([node.role, node.name]);
    }
    return out;
  }

  function matches(actual, expected) {
    return (
      actual.length === expected.length &&
      actual.every(([role, name], i) => {
        const [wantRole, wantName] = expected[i];
        return role === wantRole && (wantName instanceof RegExp ? wantName.test(name) : name === wantName);
      })
    );
  }

  // Checks the screen's objects against the table and saves its tree.
  async function checkTree(screen) {
    const expected = EXPECTED[screen];
    let page;
    try {
      page = await readPage((p) => matches(significant(p), expected));
    } catch {
      page = pageOf(await accessibleTree(program.pid()));
      assert.deepEqual(significant(page), expected, `the ${screen} screen as a reader meets it`);
    }
    mkdirSync(artifactsDir, { recursive: true });
    writeFileSync(path.join(artifactsDir, `atspi-${screen}.txt`), `${formatTree(page)}\n`);
    for (const [node, parents] of walkTree(page)) {
      if (node === page || !node.states.includes('focusable')) continue;
      const where = [...parents.slice(1), node].map((n) => n.role).join(' > ');
      assert.notEqual(node.name.trim(), '', `a focusable ${where} on the ${screen} screen has no name`);
    }
    return page;
  }

  // axe-core in the page, in both looks; violations that would stop a user
  // (serious, critical) fail, and every finding goes to the artefacts.
  async function checkAxe(screen) {
    for (const look of ['light', 'dark']) {
      await setLook(program, look);
      // Let colour transitions end before contrast is measured.
      await pause(250);
      const result = await program.session.executeAsync(
        `const done = arguments[arguments.length - 1];
         if (!window.axe) { (0, eval)(arguments[0]); }
         window.axe.run(document, { resultTypes: ['violations', 'incomplete'] }).then(
           (r) => done({ violations: r.violations, incomplete: r.incomplete }),
           (e) => done({ error: String(e) }));`,
        axeSource,
      );
      assert.equal(result.error, undefined, `axe on the ${screen} screen: ${result.error}`);
      mkdirSync(artifactsDir, { recursive: true });
      writeFileSync(path.join(artifactsDir, `axe-${screen}-${look}.json`), JSON.stringify(result, null, 2));
      const summary = (list) =>
        list.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) }));
      axeFindings.push({
        screen,
        look,
        violations: summary(result.violations),
        incomplete: summary(result.incomplete),
      });
      const blocking = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
      assert.deepEqual(summary(blocking), [], `serious or critical axe findings on the ${screen} screen, ${look}`);
    }
  }

  // The name a reader hears for what has the focus.
  function focusedName() {
    return program.execute(`const el = document.activeElement;
      if (!el || el === document.body) return null;
      return el.getAttribute('aria-label') || el.labels?.[0]?.textContent || el.textContent.trim();`);
  }

  // Whether the focused control draws a ring: a box shadow or an outline.
  function focusRing() {
    return program.execute(`const s = getComputedStyle(document.activeElement);
      return { shadow: s.boxShadow, outline: s.outlineStyle === 'none' ? 'none' : s.outlineWidth + ' ' + s.outlineColor };`);
  }
  const hasRing = (ring) => ring.shadow !== 'none' || ring.outline !== 'none';

  // Tab goes round `order` from its first stop (reached by Tab from nothing
  // focused, or where a dialog put the focus) and back to it, every stop
  // with a ring; Shift + Tab goes the other way.
  async function checkTabOrder(screen, { fromStart = true } = {}) {
    const order = TAB_ORDER[screen];
    const seen = [];
    const step = async (chord) => {
      if (chord) key(chord);
      await pause(80);
      seen.push(await focusedName());
      const ring = await focusRing();
      assert.ok(hasRing(ring), `no focus ring on "${seen.at(-1)}" (${screen}): ${JSON.stringify(ring)}`);
    };
    if (fromStart) {
      await program.execute('document.activeElement?.blur()');
      await step('Tab');
    } else {
      await step(null);
    }
    for (let i = 1; i <= order.length; i++) await step('Tab');
    assert.deepEqual(seen.slice(0, order.length), order, `Tab order on the ${screen} screen`);
    assert.equal(seen[order.length], order[0], `Tab wraps round on the ${screen} screen`);
    await step('shift+Tab');
    assert.equal(seen.at(-1), order.at(-1), `Shift + Tab goes back on the ${screen} screen`);
  }

  it('the preset screen: names, roles, Tab order, rules', async () => {
    await waitForScreen(program, 'select');
    await checkTree('presets');
    await checkTabOrder('presets');
    for (const look of ['light', 'dark']) {
      await setLook(program, look);
      await pause(200);
      program.screenshot(`a11y-presets-focus-${look}`);
    }
    await checkAxe('presets');
  });

  it("the update prompt's buttons draw their ring when the prompt puts the focus there", async () => {
    // The update prompt opens by itself and puts the focus on "Later" the
    // same way; its buttons' rule is checked on a stand-in of its markup,
    // as this test has no release server to offer an update. A button
    // clicked with the pointer has the focus first, as when the prompt
    // comes up on a screen reached by a click.
    await program.execute(`const opener = document.createElement('button');
      opener.id = 'e2e-opener';
      opener.textContent = 'opener';
      opener.style.cssText = 'position: fixed; left: 0; top: 0; width: 100px; height: 40px; z-index: 100';
      const card = document.createElement('div');
      card.id = 'e2e-card';
      card.setAttribute('role', 'alertdialog');
      card.innerHTML = '<button class="btn btn-outline btn-size-default">Later</button>';
      document.body.append(opener, card);`);
    await clickOn(program, '#e2e-opener');
    await program.execute(`document.querySelector('#e2e-card button').focus()`);
    // Past the buttons' 150 ms transition.
    await pause(300);
    const laterRing = await program.execute(`const later = document.querySelector('#e2e-card button');
      const shadow = document.activeElement === later ? getComputedStyle(later).boxShadow : 'not focused';
      document.getElementById('e2e-opener').remove();
      document.getElementById('e2e-card').remove();
      return shadow;`);
    assert.match(laterRing, /3px/, `"Later" focused on opening draws no ring: ${laterRing}`);
  });

  it('the help dialog: opened by the pointer its Close shows the ring; focus stays inside and goes back', async () => {
    await setLook(program, 'light');
    await clickOn(program, HELP_BUTTON);
    await waitForDialog(program, 'Help');
    assert.equal(await focusedName(), 'Close');
    const ring = await focusRing();
    assert.ok(hasRing(ring), `Close has the focus but no ring: ${JSON.stringify(ring)}`);
    program.screenshot('a11y-help-open-ring');
    await checkTree('help');
    await checkTabOrder('help', { fromStart: false });
    await checkAxe('help');
    key('Escape');
    await waitForNoDialog(program);
    assert.equal(await focusedName(), 'Help', 'focus goes back to the button that opened the dialog');
  });

  it('the settings dialog and its theme menu, by keys alone', async () => {
    await setLook(program, 'light');
    await program.execute('document.querySelector(arguments[0]).focus()', SETTINGS_BUTTON);
    key('Return');
    await waitForDialog(program, 'Settings');
    assert.equal(await focusedName(), 'User Name');
    await checkTree('settings');
    await checkTabOrder('settings', { fromStart: false });
    await checkAxe('settings');

    // To the theme button, open its menu with Enter: the first item has the focus.
    await program.execute('document.querySelector(".theme-toggle").focus()');
    key('Return');
    await waitFor(() => program.execute('return !!document.querySelector("[role=menu]")'), { what: 'the menu' });
    await pause(250);
    await checkTree('themeMenu');
    await checkAxe('themeMenu');
    key('Escape');
    await waitFor(() => program.execute('return !document.querySelector("[role=menu]")'), { what: 'no menu' });
    assert.equal(await focusedName(), 'Toggle theme', 'the menu gives the focus back to its button');

    key('Escape');
    await waitForNoDialog(program);
    assert.equal(await focusedName(), 'Settings', 'the dialog gives the focus back to its button');
  });

  it('the countdown, running and paused: the clock is named, each change is said once', async () => {
    await waitForScreen(program, 'select');
    key('ctrl+4');
    await waitForScreen(program, 'focus');
    const page = await checkTree('running');
    const status = [...walkTree(page)].map(([n]) => n).find((n) => n.role === 'status bar');
    assert.ok(status, 'a status region');
    assert.equal(status.attributes?.live, 'polite');
    await waitFor(
      async () =>
        (await program.execute('return document.querySelector("[role=status]").textContent')) ===
        'Focus started: 1 hour',
      { what: 'the start to be announced' },
    );
    await checkTabOrder('running');
    for (const look of ['light', 'dark']) {
      await setLook(program, look);
      await pause(200);
      program.screenshot(`a11y-countdown-focus-${look}`);
    }
    await checkAxe('running');

    await program.execute('document.activeElement?.blur()');
    key('space');
    await checkTree('paused');
    assert.equal(await program.execute('return document.querySelector("[role=status]").textContent'), 'Paused');
    await checkAxe('paused');
    key('ctrl+k');
    await waitForScreen(program, 'select');
  });

  it('the completion screen', async () => {
    key('ctrl+1');
    await waitForScreen(program, 'focus');
    await waitForScreen(program, 'complete', 20000);
    await checkTree('completion');
    assert.equal(
      await program.execute('return document.querySelector("[role=status]").textContent'),
      'Focus complete: 5 minutes',
    );
    await checkTabOrder('completion');
    await checkAxe('completion');
    key('ctrl+Return');
    await waitForScreen(program, 'select');
  });

  it('returning to the presets in the dark theme on a light desktop draws no light frame', async () => {
    // The stored theme becomes dark through the menu, as a user picks it.
    await clickOn(program, SETTINGS_BUTTON);
    await waitForDialog(program, 'Settings');
    await program.execute('document.querySelector(".theme-toggle").focus()');
    key('Return');
    await waitFor(() => program.execute('return !!document.querySelector("[role=menu]")'), { what: 'the menu' });
    key('Down');
    key('Return');
    await waitFor(async () => (await program.execute('return document.documentElement.className')) === 'dark', {
      what: 'the dark look',
    });
    await waitFor(() => program.execute('return !document.querySelector("[role=menu]")'), { what: 'no menu' });
    await pause(250);
    key('Escape');
    await waitForNoDialog(program);

    key('ctrl+4');
    await waitForScreen(program, 'focus');
    // Every class the root takes from here on, frame by frame.
    await program.execute(`window.__e2eLooks = [];
      const root = document.documentElement;
      const note = () => window.__e2eLooks.push(root.className);
      window.__e2eLookObserver?.disconnect();
      window.__e2eLookObserver = new MutationObserver(note);
      window.__e2eLookObserver.observe(root, { attributes: true, attributeFilter: ['class'] });
      let frames = 0;
      const sample = () => { note(); if (++frames < 60) requestAnimationFrame(sample); };
      requestAnimationFrame(sample);`);
    key('ctrl+k');
    await waitForScreen(program, 'select');
    await pause(1200);
    const looks = await program.execute('return window.__e2eLooks.slice()');
    assert.ok(looks.length > 0);
    assert.deepEqual([...new Set(looks)], ['dark'], 'the root kept the dark look throughout');
    assert.equal(await currentScreen(program), 'select');
  });
});

// GTK's settings file stands in for the desktop's: GNOME's "Reduce
// animation" clears gtk-enable-animations, and its text scaling factor
// reaches GTK as a larger gtk-xft-dpi (96 dpi × factor × 1024).
describe("the desktop's reduced motion and large text", () => {
  const started = [];
  after(async () => {
    for (const p of started.splice(0)) await p.stop();
  });

  async function startWith(settings) {
    const program = await Program.start({
      prepare: ({ XDG_CONFIG_HOME }) => {
        mkdirSync(path.join(XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true });
        writeFileSync(path.join(XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'), `[Settings]\n${settings.join('\n')}\n`);
      },
    });
    started.push(program);
    // This program's own window: one of a test before may still be closing.
    program.windowId = await waitFor(() => findWindow(program.pid()), { what: 'the window' });
    return program;
  }

  // How long the dialog card animates and the buttons' colours take, as the engine computes them.
  async function motion(program) {
    await clickOn(program, HELP_BUTTON);
    await waitForDialog(program, 'Help');
    const found = await program.execute(`return {
      reduced: matchMedia('(prefers-reduced-motion: reduce)').matches,
      card: getComputedStyle(document.querySelector('.dialog-card')).animationName,
      button: getComputedStyle(document.querySelector('.header-bar button')).transitionDuration,
    }`);
    press(program, 'Escape');
    await waitForNoDialog(program);
    return found;
  }

  // Whether any part of the page reaches past the fixed window.
  function overflow(program) {
    return program.execute(`const out = [];
      for (const el of document.querySelectorAll('body *')) {
        const r = el.getBoundingClientRect();
        if (r.width === 0 && r.height === 0) continue;
        if (r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5) out.push(el.className || el.tagName);
      }
      return out;`);
  }

  for (const { factor, animations } of [
    { factor: 1, animations: true },
    { factor: 1.25, animations: false },
    { factor: 1.5, animations: false },
  ]) {
    it(`text scaling ${factor}, animations ${animations ? 'on' : 'off'}: motion as set, nothing outside the window`, async () => {
      const program = await startWith([
        `gtk-enable-animations=${animations ? 1 : 0}`,
        `gtk-xft-dpi=${Math.round(96 * factor * 1024)}`,
      ]);
      try {
        const found = await motion(program);
        if (animations) {
          assert.equal(found.reduced, false);
          assert.notEqual(found.card, 'none');
          assert.equal(found.button, '0.15s');
        } else {
          assert.deepEqual(found, { reduced: true, card: 'none', button: '0s' });
        }
        assert.deepEqual(await overflow(program), [], 'the preset screen fits the window');
        press(program, 'ctrl+4');
        await waitForScreen(program, 'focus');
        assert.deepEqual(await overflow(program), [], 'the countdown screen fits the window');
        program.screenshot(`a11y-text-scale-${factor}`);
      } finally {
        // One window at a time: keys and clicks go to the window on top.
        started.splice(started.indexOf(program), 1);
        await program.stop();
      }
    });
  }
});
