// The window under a real X11 window manager (openbox, binding no keys of
// its own): minimise and restore, focus when a focus period ends, a
// maximise request, the hot key with the lock keys on, and the window's
// place across hide and show. Then openbox's stock configuration, which
// holds Super+E itself.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { quitsWithZero, saysOnceItHasNoHotKey } from './lib/nohotkey.mjs';
import { activeWindow, lockOn, Openbox, stacking, stockConfig } from './lib/openbox.mjs';
import { launch } from './lib/plain.mjs';
import { artifactsDir, Program, waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { buildDir, findWindow, isViewable, key, requestClose, screenSize, windowInfo } from './lib/x11.mjs';

const TICK_MS = 20;
const settle = (ms = 400) => new Promise((r) => setTimeout(r, ms));

function minimise(id) {
  execFileSync('xdotool', ['windowminimize', '--sync', id]);
}

// Moves a managed window as a user's drag does (the manager carries it out)
// and waits until it is there.
async function move(id, x, y) {
  execFileSync('xdotool', ['windowmove', id, String(x), String(y)]);
  await waitFor(
    () => {
      const at = windowInfo(id);
      return Math.abs(at.x - x) <= 40 && Math.abs(at.y - y) <= 40;
    },
    { what: `the window to move to ${x},${y}` },
  );
  await settle(200);
  const { x: atX, y: atY } = windowInfo(id);
  return { x: atX, y: atY };
}

// "Within a few pixels": a frame may be redrawn a pixel or two off.
function assertNear(actual, expected, what) {
  const { x, y } = windowInfo(actual);
  assert.ok(
    Math.abs(x - expected.x) <= 3 && Math.abs(y - expected.y) <= 3,
    `${what}: the window is at ${x},${y}, not back at ${expected.x},${expected.y}`,
  );
}

describe('under openbox', () => {
  let openbox;
  let watcher;
  let program;
  let id;
  const shownWithFocus = async (what) => {
    await waitFor(() => isViewable(id), { what: `${what}: the window to show` });
    await waitFor(() => activeWindow() === id, { what: `${what}: the window to take the focus` });
  };
  const hidden = (what) => waitFor(() => !isViewable(id), { what });

  before(async () => {
    openbox = await Openbox.start();
    watcher = await TrayWatcher.start();
    program = await Program.start({ env: { NIVO_TICK_MS: String(TICK_MS) } });
    id = program.windowId;
    await watcher.waitForItem();
    await shownWithFocus('at start');
  });
  after(async () => {
    await program?.stop();
    await watcher?.stop();
    await openbox?.stop();
  });

  it('restores the minimised window with the hot key and with the tray click', async () => {
    minimise(id);
    await hidden('the window to minimise');
    key('super+e');
    await shownWithFocus('Super+E after minimising');
    program.screenshot('openbox-restored');

    minimise(id);
    await hidden('the window to minimise again');
    await watcher.activate();
    await shownWithFocus('the tray click after minimising');
  });

  it('shows the window closed while minimised with the hot key', async () => {
    minimise(id);
    await hidden('the window to minimise');
    requestClose(id);
    await settle();
    assert.equal(isViewable(id), false);
    key('super+e');
    await shownWithFocus('Super+E after closing the minimised window');
    key('super+e');
    await hidden('Super+E to hide it again');
    key('super+e');
    await shownWithFocus('Super+E to show it again');
  });

  it('comes to the front with the focus when a focus period ends while another window has it', async () => {
    // Five minutes of focus, picked in the page as a user does; the short
    // tick ends it in seconds.
    key('ctrl+1');
    const text = () => program.execute('return document.body.innerText');
    await waitFor(async () => /0[45]:\d\d/.test(await text()), { what: 'the countdown screen' });
    const other = spawn('xmessage', ['-name', 'other', '-geometry', '600x500+0+0', 'another program'], {
      stdio: 'ignore',
    });
    try {
      const otherId = await waitFor(
        () => execFileSync('xdotool', ['search', '--classname', '^other$'], { encoding: 'utf8' }).trim().split('\n')[0],
        { what: 'the other window' },
      );
      await waitFor(() => activeWindow() === otherId, { what: 'the other window to take the focus' });
      await waitFor(() => stacking().at(-1) === otherId, { what: 'the other window on top' });

      await waitFor(() => activeWindow() === id, { timeout: 20000, what: 'the window to take the focus at the end' });
      assert.equal(stacking().at(-1), id, 'the window is in front of the other');
      await waitFor(async () => (await text()).includes('Well done'), { what: 'the completion screen' });
      // The whole screen: the window, its frame and the other window behind it.
      mkdirSync(artifactsDir, { recursive: true });
      execFileSync('import', ['-window', 'root', path.join(artifactsDir, 'openbox-completed-in-front.png')]);
      key('ctrl+Return');
    } finally {
      other.kill();
    }
  });

  it('keeps its place across hide and show by the tray, its menu and the hot key', async () => {
    const there = await move(id, 700, 450);
    const ways = [
      ['the tray click', () => watcher.activate()],
      ["the tray menu's Show", () => watcher.menuClick(1)],
      ['Super+E', () => key('super+e')],
    ];
    for (const [what, show] of ways) {
      requestClose(id);
      await hidden(`the close button to hide the window before ${what}`);
      await show();
      await shownWithFocus(what);
      assertNear(id, there, what);
    }
    program.screenshot('openbox-kept-place');
  });

  it('comes back to its place when a focus period ends while it is hidden', async () => {
    const there = await move(id, 120, 330);
    key('ctrl+1');
    const text = () => program.execute('return document.body.innerText');
    await waitFor(async () => /0[45]:\d\d/.test(await text()), { what: 'the countdown screen' });
    requestClose(id);
    await hidden('the close button to hide the window');
    await waitFor(() => isViewable(id), { timeout: 20000, what: 'the end of the period to show the window' });
    await shownWithFocus('the end of the period');
    assertNear(id, there, 'after the focus period');
    await waitFor(async () => (await text()).includes('Well done'), { what: 'the completion screen' });
    key('ctrl+Return');
  });

  it('comes back centred on the screen when no monitor shows enough of its place', async () => {
    // openbox lets a window be dragged almost off the screen, as after
    // unplugging the monitor it was on: a sliver of its frame stays in a
    // corner, too little to take hold of.
    const root = screenSize();
    execFileSync('xdotool', ['windowmove', id, String(root.width + 1000), String(root.height + 1000)]);
    await waitFor(() => windowInfo(id).x > root.width - 64 && windowInfo(id).y > root.height - 64, {
      what: 'the window to go to the bottom right corner',
    });
    requestClose(id);
    await hidden('the close button to hide the window');
    await watcher.activate();
    await shownWithFocus('the tray click');
    const { x, y, width, height } = windowInfo(id);
    const centre = { x: x + width / 2, y: y + height / 2 };
    // The frame's title bar sits above the inside, so the inside is a little low.
    assert.ok(
      Math.abs(centre.x - root.width / 2) <= 6 && centre.y - root.height / 2 >= 0 && centre.y - root.height / 2 <= 30,
      `the window's middle is at ${centre.x},${centre.y} on a ${root.width} × ${root.height} screen`,
    );
    program.screenshot('openbox-centred');
  });

  it('keeps 448 × 400 on a maximise request', async () => {
    execFileSync(path.join(buildDir, 'wm_maximize'), [id]);
    await settle(800);
    const { width, height } = windowInfo(id);
    assert.deepEqual({ width, height }, { width: 448, height: 400 });
    assert.deepEqual(
      await program.execute('return [window.innerWidth, window.innerHeight]'),
      [448, 400],
      'the page has the same',
    );
  });

  // Each lock adds its own modifier bit to the key press; the grab must not care.
  for (const lock of [
    { name: 'Num Lock', key: 'Num_Lock' },
    { name: 'Caps Lock', key: 'Caps_Lock' },
  ]) {
    it(`toggles with Super+E while ${lock.name} is on`, async () => {
      assert.equal(isViewable(id), true);
      key(lock.key);
      await waitFor(() => lockOn(lock.name), { what: `${lock.name} to be on` });
      try {
        key('super+e');
        await hidden(`Super+E with ${lock.name} to hide the window`);
        key('super+e');
        await shownWithFocus(`Super+E with ${lock.name} to show the window`);
      } finally {
        key(lock.key);
        await waitFor(() => !lockOn(lock.name), { what: `${lock.name} to be off again` });
      }
    });
  }
});

describe("under openbox's stock configuration, which binds Super+E itself", () => {
  let openbox;
  before(async () => {
    openbox = await Openbox.start({ config: stockConfig });
  });
  after(async () => {
    await openbox?.stop();
  });

  it('starts without the hot key, says so once, and quits with 0 when asked', async () => {
    const run = launch();
    try {
      const line = await saysOnceItHasNoHotKey(run);
      assert.match(line, /: the key combination Super\+E is already taken by another program\./);
      const id = await waitFor(() => findWindow(), { what: 'the window' });
      await waitFor(() => isViewable(id), { what: 'the window to show' });
      await quitsWithZero(run);
    } finally {
      run.child.kill('SIGKILL');
    }
  });
});
