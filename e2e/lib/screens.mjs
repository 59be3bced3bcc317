// Reading the timer screens of the running page: texts, buttons, colours as
// the page computes them and as the X server shows them.
import { execFileSync } from 'node:child_process';
import { waitFor } from './program.mjs';

// The text of the first element matching the selector, or null.
export function textOf(program, selector) {
  return program.execute('return document.querySelector(arguments[0])?.textContent ?? null', selector);
}

export function waitForText(program, selector, expected, timeout = 5000) {
  return waitFor(async () => (await textOf(program, selector)) === expected, {
    timeout,
    what: `${selector} to read "${expected}"`,
  });
}

// Which screen is up, judged by the page's own markup.
export function currentScreen(program) {
  return program.execute(`
    if (document.querySelector('.countdown-focus')) return 'focus';
    if (document.querySelector('.countdown-rest')) return 'rest';
    if (document.querySelector('.completion-content')) return 'complete';
    if (document.querySelector('.preset-list')) return 'select';
    return 'none';`);
}

export function waitForScreen(program, screen, timeout = 5000) {
  return waitFor(async () => (await currentScreen(program)) === screen, { timeout, what: `the ${screen} screen` });
}

// Every text the clock has shown since the call, in order, so a test can see
// the first value even when the fast test tick has moved on.
export function recordClock(program) {
  return program.execute(`
    window.__e2eClock = [];
    window.__e2eClockObserver?.disconnect();
    let last = null;
    const note = () => {
      const text = document.querySelector('.countdown-clock')?.textContent ?? null;
      if (text !== null && text !== last) window.__e2eClock.push(text);
      last = text;
    };
    window.__e2eClockObserver = new MutationObserver(note);
    window.__e2eClockObserver.observe(document.getElementById('root'),
      { subtree: true, childList: true, characterData: true });`);
}

export function clockHistory(program) {
  return program.execute('return window.__e2eClock.slice()');
}

export async function hostStatus(program) {
  const reply = await program.invoke('get_timer_v2_state', {});
  if (!reply.ok) throw new Error(`get_timer_v2_state failed: ${reply.error}`);
  return reply.value;
}

// Clicks the button whose text starts with the given text, as a user would.
export function clickButton(program, text) {
  return program.execute(
    `const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(arguments[0]));
     if (!button) throw new Error('no button ' + arguments[0]);
     button.click();`,
    text,
  );
}

// The computed value of one style property of the first matching element.
export function styleOf(program, selector, property) {
  return program.execute(
    'return getComputedStyle(document.querySelector(arguments[0])).getPropertyValue(arguments[1])',
    selector,
    property,
  );
}

// A computed colour (oklab(), oklch(), rgb() ...) as 8-bit [r, g, b, a],
// through a canvas, so tests compare numbers rather than notations.
export function colorOf(program, selector, property) {
  return program.execute(
    `const value = getComputedStyle(document.querySelector(arguments[0])).getPropertyValue(arguments[1]);
     const ctx = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
     ctx.clearRect(0, 0, 1, 1);
     ctx.fillStyle = value;
     ctx.fillRect(0, 0, 1, 1);
     // getImageData gives straight (not premultiplied) 8-bit values.
     const d = ctx.getImageData(0, 0, 1, 1).data;
     return [d[0], d[1], d[2], d[3]];`,
    selector,
    property,
  );
}

// The colour [r, g, b] of one pixel of a saved screenshot.
export function pixelAt(file, x, y) {
  const out = execFileSync(
    'convert',
    [
      file,
      '-format',
      `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`,
      'info:',
    ],
    {
      encoding: 'utf8',
    },
  );
  return out.trim().split(',').map(Number);
}

export function assertClose(actual, expected, tolerance, what) {
  const off = actual.some((v, i) => Math.abs(v - expected[i]) > tolerance);
  if (off) throw new Error(`${what}: expected about [${expected}], got [${actual}]`);
}

// Puts the page into the light or dark look, the way the theme provider does,
// and waits until no provider still starting up puts its own class back.
export async function setLook(program, look) {
  const apply = () =>
    program.execute(
      `const root = document.documentElement;
       root.classList.remove('light', 'dark');
       root.classList.add(arguments[0]);`,
      look,
    );
  await apply();
  await waitFor(
    async () => {
      await new Promise((r) => setTimeout(r, 150));
      const cls = await program.execute('return document.documentElement.className');
      if (cls.split(/\s+/).includes(look) && !cls.split(/\s+/).includes(look === 'dark' ? 'light' : 'dark'))
        return true;
      await apply();
      return false;
    },
    { what: `the ${look} look to stay` },
  );
}

// Types text into the focused X window, key by key.
export function typeText(text) {
  execFileSync('xdotool', ['type', '--delay', '15', text]);
}

// The X window that has the input focus.
export function focusedWindow() {
  return execFileSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).trim();
}
