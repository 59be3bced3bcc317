// The three timer screens on the real binary, driven with real keys through
// the X server. The tick is 10 ms, so a 5-minute period runs out in about 3 s.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Program, waitFor } from './lib/program.mjs';
import {
  assertClose,
  clickButton,
  clockHistory,
  colorOf,
  currentScreen,
  focusedWindow,
  hostStatus,
  pixelAt,
  recordClock,
  setLook,
  styleOf,
  textOf,
  typeText,
  waitForScreen,
  waitForText,
} from './lib/screens.mjs';
import { focusWindow, isViewable, key, requestClose } from './lib/x11.mjs';

const EMERALD = [0x00, 0x5f, 0x46];
const AMBER = [0x95, 0x3d, 0x00];
const WHITE = [255, 255, 255];
// A spot of the window that only the screen's own background covers.
const CORNER = [440, 392];

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// An expected page background under a tint of `rgb` at `alpha`.
const over = (rgb, alpha, base) => rgb.map((v, i) => Math.round(v * alpha + base[i] * (1 - alpha)));

describe('the timer screens, with real keys', () => {
  let program;

  const press = (chord) => {
    focusWindow(program.windowId);
    key(chord);
  };
  const memoValue = () => program.execute('return document.querySelector(".countdown-memo-input").value');
  const toggle = () =>
    program.execute(`const b = document.querySelector('.countdown-toggle');
      return { label: b.getAttribute('aria-label'), icon: b.querySelector('svg').getAttribute('class') }`);
  const waitForStatus = (status) =>
    waitFor(async () => (await hostStatus(program)).status === status, { what: `host status ${status}` });
  const height = (selector) => styleOf(program, selector, 'height');

  // Runs a 5-minute focus period to its end (about 3 s at the test tick).
  async function completeFiveMinutes() {
    press('ctrl+1');
    await waitForScreen(program, 'focus');
    await waitForScreen(program, 'complete', 15000);
  }

  // Where a test starts from the presets, an earlier failure must not leave
  // it on another screen.
  async function backToPresets() {
    const screen = await currentScreen(program);
    if (screen === 'focus' || screen === 'rest') press('ctrl+k');
    if (screen === 'complete') press('ctrl+Return');
    await waitForScreen(program, 'select');
  }

  before(async () => {
    program = await Program.start({ env: { NIVO_TICK_MS: '10' } });
    focusWindow(program.windowId);
  });
  after(async () => {
    await program?.stop();
  });

  it('ignores chords that are not its own on the presets, and Ctrl + 3 starts "🎯 30 minutes" at 30:00', async () => {
    assert.equal(await currentScreen(program), 'select');
    assert.equal(await textOf(program, '.preset-day-line'), "Today's Activity - 0s");
    program.screenshot('screen-presets-light');

    // Shift, Alt or no command key, or a digit with no preset: nothing starts.
    for (const chord of ['3', 'ctrl+shift+3', 'ctrl+alt+3', 'ctrl+6', 'ctrl+0']) press(chord);
    await pause(300);
    assert.equal(await currentScreen(program), 'select');
    assert.equal((await hostStatus(program)).status, 'idle');

    await recordClock(program);
    press('ctrl+3');
    await waitForScreen(program, 'focus');
    assert.equal(await textOf(program, '.countdown-header'), 'Focus - 🎯 30 minutes');
    assert.equal((await clockHistory(program))[0], '30:00', 'the clock starts at the full length');
    const host = await hostStatus(program);
    assert.equal(host.totalMinutes, 30);
    assert.equal(host.status, 'running');
    assert.deepEqual(await toggle(), { label: 'Pause', icon: 'lucide lucide-pause' });
    program.screenshot('screen-focus-light');
  });

  it('pauses and resumes with Space, and the host follows', async () => {
    press('space');
    await waitFor(async () => (await toggle()).label === 'Resume', { what: 'the resume button' });
    assert.deepEqual(await toggle(), { label: 'Resume', icon: 'lucide lucide-play' });
    await waitForStatus('paused');
    const held = await hostStatus(program);
    const clock = await textOf(program, '.countdown-clock');
    await pause(200); // 20 ticks at the test tick
    assert.deepEqual(await hostStatus(program), held, 'a paused countdown stands still');
    assert.equal(await textOf(program, '.countdown-clock'), clock);
    program.screenshot('screen-paused-light');

    press('space');
    await waitFor(async () => (await toggle()).label === 'Pause', { what: 'the pause button' });
    assert.deepEqual(await toggle(), { label: 'Pause', icon: 'lucide lucide-pause' });
    await waitForStatus('running');
    await waitFor(async () => (await hostStatus(program)).remainingSeconds < held.remainingSeconds, {
      what: 'the countdown to tick again',
    });
  });

  it('cancels back to the presets with Ctrl + K', async () => {
    press('ctrl+k');
    await waitForScreen(program, 'select');
    assert.equal((await hostStatus(program)).status, 'idle');
    assert.equal(await textOf(program, '.preset-day-line'), "Today's Activity - 0s");
  });

  it('keeps the memo across pause and resume, types Space into it, and clears it on the next countdown', async () => {
    press('ctrl+2');
    await waitForScreen(program, 'focus');
    await program.execute('document.querySelector(".countdown-memo-input").focus()');
    typeText('deep work');
    await waitFor(async () => (await memoValue()) === 'deep work', { what: 'the memo text' });
    assert.equal((await hostStatus(program)).status, 'running', 'Space in the memo did not pause');
    assert.equal((await toggle()).label, 'Pause');

    // The cancel chord belongs to the field while it has the focus.
    press('ctrl+k');
    await pause(300);
    assert.equal(await currentScreen(program), 'focus');

    await program.execute('document.activeElement.blur()');
    press('space');
    await waitForStatus('paused');
    press('space');
    await waitForStatus('running');
    assert.equal(await memoValue(), 'deep work');

    press('ctrl+k');
    await waitForScreen(program, 'select');
    press('ctrl+2');
    await waitForScreen(program, 'focus');
    assert.equal(await memoValue(), '');
    press('ctrl+k');
    await waitForScreen(program, 'select');
  });

  it('brings the hidden window back with "Well done! 👍" when a focus period runs out', async () => {
    press('ctrl+1');
    await waitForScreen(program, 'focus');
    requestClose(program.windowId);
    await waitFor(() => !isViewable(program.windowId), { what: 'the window to hide' });
    const hiddenAt = await hostStatus(program);
    assert.equal(hiddenAt.status, 'running', 'hidden before the period ran out');
    assert.ok(hiddenAt.remainingSeconds > 0);

    await waitFor(() => isViewable(program.windowId), { timeout: 15000, what: 'the window to come back' });
    await waitForScreen(program, 'complete');
    assert.equal(await textOf(program, '.completion-title'), 'Well done! 👍');
    assert.equal(await textOf(program, '.completion-total'), 'Total: 5m (+ 5 minutes)');
    await waitFor(() => focusedWindow() === program.windowId, { what: 'the window to take the focus' });
    assert.equal(await height('.completion-buttons .btn-secondary'), '36px');
    assert.equal(await height('.completion-buttons .btn-default'), '36px');
    assert.match(await textOf(program, '.completion-buttons .btn-default'), /^Continue \(Ctrl \+ ↩︎\)$/);
    program.screenshot('screen-completion-light');
  });

  it('"Take a break" runs a 5-minute rest that ends on the presets, total unchanged', async () => {
    await recordClock(program);
    await clickButton(program, 'Take a break');
    await waitForScreen(program, 'rest');
    assert.equal(await textOf(program, '.countdown-header'), 'Rest - ☕️ 5 minutes');
    assert.equal((await clockHistory(program))[0], '05:00');
    program.screenshot('screen-rest-light');
    assert.equal(await currentScreen(program), 'rest', 'the screenshot shows the rest screen');

    await waitForScreen(program, 'select', 15000);
    await waitForText(program, '.preset-day-line', "Today's Activity - 5 minutes");
    assert.equal((await hostStatus(program)).status, 'completed');
  });

  it('goes back to the presets with Ctrl + Enter on the completion screen, and only with it', async () => {
    await completeFiveMinutes();
    assert.equal(await textOf(program, '.completion-total'), 'Total: 10m (+ 5 minutes)');
    for (const chord of ['ctrl+shift+Return', 'ctrl+alt+Return', 'ctrl+k']) press(chord);
    await pause(300);
    assert.equal(await currentScreen(program), 'complete');

    press('ctrl+Return');
    await waitForScreen(program, 'select');
    assert.equal(await textOf(program, '.preset-day-line'), "Today's Activity - 10 minutes");
    assert.equal((await hostStatus(program)).status, 'completed', 'Continue starts nothing');
  });

  it('carries the look: sizes, tints and the white window in the light theme', async () => {
    await backToPresets();
    // Light is the look of a root element without the class "dark".
    assert.ok(!(await program.execute('return document.documentElement.classList.contains("dark")')));
    assert.deepEqual(await colorOf(program, 'body', 'background-color'), [...WHITE, 255]);
    assert.deepEqual(await colorOf(program, '.page-container', 'background-color'), [...WHITE, 255]);
    const presetHeights = await program.execute(
      'return [...document.querySelectorAll(".preset-button")].map((b) => getComputedStyle(b).height)',
    );
    assert.deepEqual(presetHeights, Array(5).fill('32px'));
    let shot = program.screenshot('look-presets');
    assert.deepEqual(pixelAt(shot, ...CORNER), WHITE);

    // Denser over the light page than over the dark one, so the white text reads at 5:1.
    const tints = [
      ['ctrl+3', 'focus', '.countdown-focus', EMERALD, 0.85],
      ['ctrl+5', 'rest', '.countdown-rest', AMBER, 0.85],
    ];
    for (const [chord, screen, selector, rgb, alpha] of tints) {
      press(chord);
      await waitForScreen(program, screen);
      assert.equal(await styleOf(program, '.countdown-clock', 'font-size'), '128px');
      assert.equal(await styleOf(program, '.countdown-clock', 'line-height'), '128px');
      assertClose(await colorOf(program, selector, 'background-color'), [...rgb, Math.round(alpha * 255)], 4, screen);
      shot = program.screenshot(`look-${screen}`);
      assertClose(pixelAt(shot, ...CORNER), over(rgb, alpha, WHITE), 3, `${screen} tint over white`);
      press('ctrl+k');
      await waitForScreen(program, 'select');
    }
  });

  it('saves every screen in the dark theme', async () => {
    await backToPresets();
    const shoot = async (name) => {
      await setLook(program, 'dark');
      const file = program.screenshot(`screen-${name}-dark`);
      assert.ok((await program.execute('return document.documentElement.className')).includes('dark'));
      return file;
    };
    const darkBackground = await (async () => {
      await setLook(program, 'dark');
      const [r, g, b] = await colorOf(program, 'body', 'background-color');
      return [r, g, b];
    })();
    assert.ok(
      darkBackground.every((v) => v < 30),
      `a dark page background, got ${darkBackground}`,
    );

    let shot = await shoot('presets');
    assertClose(pixelAt(shot, ...CORNER), darkBackground, 2, 'dark presets background');

    press('ctrl+3');
    await waitForScreen(program, 'focus');
    shot = await shoot('focus');
    assertClose(pixelAt(shot, ...CORNER), over(EMERALD, 0.5, darkBackground), 3, 'focus tint over dark');
    press('space');
    await waitForStatus('paused');
    await waitFor(async () => (await toggle()).label === 'Resume', { what: 'the resume button' });
    await shoot('paused');
    press('ctrl+k');
    await waitForScreen(program, 'select');

    press('ctrl+5');
    await waitForScreen(program, 'rest');
    shot = await shoot('rest');
    assertClose(pixelAt(shot, ...CORNER), over(AMBER, 0.6, darkBackground), 3, 'rest tint over dark');
    press('ctrl+k');
    await waitForScreen(program, 'select');

    await completeFiveMinutes();
    await shoot('completion');
    press('ctrl+Return');
    await waitForScreen(program, 'select');
  });
});
