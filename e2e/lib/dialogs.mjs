// The header bar's dialogs and the theme menu on the running page, worked
// with real pointer clicks and keys through the X server.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { waitFor } from './program.mjs';
import { focusWindow, key } from './x11.mjs';

// The centre of the first element matching the selector, in window pixels.
async function centreOf(program, selector) {
  const centre = await program.execute(
    `const el = document.querySelector(arguments[0]);
     if (!el) return null;
     const r = el.getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
    selector,
  );
  if (!centre) throw new Error(`nothing matches ${selector}`);
  return centre;
}

// A real primary-button click at a point of the window.
export function clickPoint(program, x, y) {
  execFileSync('xdotool', ['mousemove', '--window', program.windowId, String(x), String(y), 'click', '1']);
}

export async function clickOn(program, selector) {
  const [x, y] = await centreOf(program, selector);
  clickPoint(program, x, y);
}

export function press(program, chord) {
  focusWindow(program.windowId);
  key(chord);
}

export const HELP_BUTTON = '.header-bar > button:nth-of-type(1)';
export const SETTINGS_BUTTON = '.header-bar > button:nth-of-type(2)';

export function openDialog(program) {
  return program.execute(
    'return document.querySelector("[role=dialog]")?.getAttribute("aria-labelledby") ?' +
      ' document.getElementById(document.querySelector("[role=dialog]").getAttribute("aria-labelledby")).textContent : null',
  );
}

export async function waitForDialog(program, title) {
  await waitFor(async () => (await openDialog(program)) === title, { what: `the ${title} dialog` });
  // Let the opening animation end before anything is measured or shot.
  await new Promise((r) => setTimeout(r, 300));
}

export async function waitForNoDialog(program) {
  await waitFor(async () => (await openDialog(program)) === null, { what: 'the dialog to close' });
}

export async function openThemeMenu(program) {
  await clickOn(program, 'button:has(> .theme-sun)');
  await waitFor(() => program.execute('return !!document.querySelector("[role=menu]")'), { what: 'the theme menu' });
  await new Promise((r) => setTimeout(r, 250));
}

export async function pickTheme(program, label) {
  const index = ['Light', 'Dark', 'System'].indexOf(label) + 1;
  await clickOn(program, `[role=menu] [role=menuitem]:nth-of-type(${index})`);
}

export function rootClass(program) {
  return program.execute('return document.documentElement.className');
}

export function settingsFile(program) {
  return path.join(program.home, 'data', 'com.quillon.nivo-timer', 'setting.json');
}
