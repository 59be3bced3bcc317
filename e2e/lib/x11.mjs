// The X11 side of the tests: finding, measuring and closing the window, and
// pressing real keys.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.NIVO_BUILD_DIR ?? path.join(root, 'build/test');

function run(cmd, args) {
  return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
}

// The program's top-level window, shown or not; with `pid`, only that
// process's (a program of an earlier test may still be on its way out).
export function findWindow(pid) {
  const byPid = pid ? ['--pid', String(pid)] : [];
  const ids = run('xdotool', ['search', ...byPid, '--name', '^nivo-timer$'])
    .split('\n')
    .filter(Boolean);
  for (const id of ids) {
    const info = run('xwininfo', ['-id', id]);
    if (/Width: 448/.test(info) || /Map State: IsViewable/.test(info)) return id;
  }
  return ids[ids.length - 1];
}

export function windowInfo(id) {
  const info = run('xwininfo', ['-id', id]);
  return {
    // Where the window's inside is on the screen (a manager's frame is around it).
    x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]),
    y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1]),
    width: Number(/Width: (\d+)/.exec(info)[1]),
    height: Number(/Height: (\d+)/.exec(info)[1]),
    viewable: /Map State: IsViewable/.test(info),
  };
}

// The screen's size in pixels.
export function screenSize() {
  const [width, height] = run('xdotool', ['getdisplaygeometry']).split(' ').map(Number);
  return { width, height };
}

export function isViewable(id) {
  return windowInfo(id).viewable;
}

// Asks the window to close the way a window manager's close button does.
export function requestClose(id) {
  run(path.join(buildDir, 'wm_delete'), [id]);
}

export function key(chord, ...extra) {
  run('xdotool', ['key', ...extra, chord]);
}

export function keyDown(chord) {
  run('xdotool', ['keydown', chord]);
}
export function keyUp(chord) {
  run('xdotool', ['keyup', chord]);
}

export function focusWindow(id) {
  run('xdotool', ['windowfocus', '--sync', id]);
}
