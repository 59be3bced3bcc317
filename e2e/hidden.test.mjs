// A countdown behind a hidden window: the page gets no tick nobody can see,
// yet every status change and the end at once, and after showing it stands
// exactly where it would had every tick arrived. The tick is 50 ms, so a
// 5-minute period runs out in about 15 s.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Program, waitFor } from './lib/program.mjs';
import { currentScreen, textOf, waitForScreen } from './lib/screens.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { focusWindow, isViewable, key } from './lib/x11.mjs';

const TICK_MS = 50;
const UPDATE = 'timer_v2://update';
const COMPLETED = 'timer_v2://completed';
const update = (totalMinutes, remainingSeconds, status) => ({
  event: UPDATE,
  payload: { totalMinutes, remainingSeconds, status },
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const clock = (seconds) =>
  `${String(Math.floor(seconds / 60)).padStart(2, '0')}:${String(seconds % 60).padStart(2, '0')}`;

describe('a countdown behind the hidden window', () => {
  let program;
  let watcher;

  // Every event the page's bridge hands on, as it arrives, and every error
  // or warning the page logs about the timer (the update check, which has
  // no bundle to replace here, logs its own); `mark` notes where the test was.
  const recordPage = () =>
    program.execute(`
      window.__e2eSeen = [];
      window.__e2eLogged = [];
      window.addEventListener('__nivo_event', (e) => {
        const m = JSON.parse(e.detail);
        window.__e2eSeen.push({ event: m.event, payload: m.payload });
      }, true);
      for (const level of ['error', 'warn']) {
        const original = console[level].bind(console);
        console[level] = (...args) => { if (/timer/i.test(String(args[0]))) window.__e2eLogged.push(level + ' ' + args.join(' ')); original(...args); };
      }`);
  const mark = (name) => program.execute('window.__e2eSeen.push({ mark: arguments[0] })', name);
  const seen = () => program.execute('return window.__e2eSeen.slice()');
  const logged = () => program.execute('return window.__e2eLogged.slice()');
  // What arrived after the mark `from` (and before `to`, when given).
  const between = async (from, to) => {
    const all = await seen();
    const start = all.findIndex((e) => e.mark === from);
    const end = to ? all.findIndex((e) => e.mark === to) : all.length;
    assert.ok(start >= 0 && end >= start, `marks ${from} and ${to} in order`);
    return all.slice(start + 1, end).filter((e) => !e.mark);
  };
  const press = (chord) => {
    focusWindow(program.windowId);
    key(chord);
  };
  const shown = (what) => waitFor(() => isViewable(program.windowId), { what, timeout: 20000 });
  // Hides the window with the hot key, as a user would, and marks the point
  // after which nothing the host sends before the hide is still on its way.
  async function hide(name) {
    key('super+e');
    await waitFor(() => !isViewable(program.windowId), { what: 'Super+E to hide the window' });
    await sleep(300);
    await mark(name);
  }
  const toggleLabel = () =>
    program.execute('return document.querySelector(".countdown-toggle").getAttribute("aria-label")');
  const updatesSoFar = async () => (await seen()).filter((e) => e.event === UPDATE).length;

  before(async () => {
    watcher = await TrayWatcher.start();
    program = await Program.start({ env: { NIVO_TICK_MS: String(TICK_MS) } });
    await watcher.waitForItem();
    await recordPage();
  });
  after(async () => {
    await program?.stop();
    await watcher?.stop();
  });

  it('ends a period hidden with only the last tick and the end, back on the completion screen', async () => {
    press('ctrl+1');
    await waitForScreen(program, 'focus');
    await waitFor(async () => (await updatesSoFar()) >= 5, { what: 'ticks while shown' });
    await hide('hidden');
    // The page brings the window back itself when the period ends.
    await shown('the end of the period to show the window');
    await mark('shown');

    assert.deepEqual(await between('hidden', 'shown'), [
      update(5, 1, 'running'),
      update(5, 0, 'completed'),
      { event: COMPLETED, payload: null },
    ]);
    assert.equal(await currentScreen(program), 'complete');
    assert.equal(await textOf(program, '.completion-total'), 'Total: 5m (+ 5 minutes)');
    assert.equal(await watcher.label(), 'Nivo Focus');
    // Shown, the page got every tick: 300 seconds down to the end, none twice.
    const all = await seen();
    const remaining = all.filter((e) => e.event === UPDATE).map((e) => e.payload.remainingSeconds);
    for (let i = 1; i < remaining.length; i++) assert.ok(remaining[i] < remaining[i - 1], `${remaining}`);
    assert.deepEqual(await logged(), []);
    program.screenshot('hidden-completed');
  });

  it('hands over status changes at once and the newest tick on showing, then every tick', async () => {
    press('ctrl+Return');
    await waitForScreen(program, 'select');
    press('ctrl+4');
    await waitForScreen(program, 'focus');
    await waitFor(async () => (await updatesSoFar()) >= 5, { what: 'ticks while shown' });
    await hide('hidden again');
    await sleep(20 * TICK_MS);
    assert.deepEqual(await between('hidden again'), [], 'no tick reaches the hidden page');

    // A call from the page takes the waiting tick first; the pause it asks
    // for arrives at once, and so does the resume.
    const paused = await program.invoke('pause_timer_v2', {});
    assert.equal(paused.ok, true, paused.error);
    const atPause = Number((await program.invoke('get_timer_v2_state', {})).value.remainingSeconds);
    assert.equal(await watcher.label(), clock(atPause));
    assert.deepEqual(await between('hidden again'), [update(60, atPause, 'running'), update(60, atPause, 'paused')]);
    assert.equal(await textOf(program, '.countdown-clock'), clock(atPause));
    assert.equal(await toggleLabel(), 'Resume');
    await mark('resuming');
    const resumed = await program.invoke('resume_timer_v2', {});
    assert.equal(resumed.ok, true, resumed.error);
    await sleep(20 * TICK_MS);
    assert.deepEqual(await between('resuming'), [update(60, atPause, 'running')]);

    key('super+e');
    await shown('Super+E to show the window');
    await mark('shown again');
    // The newest tick first, then every tick, one second apart.
    await waitFor(async () => (await between('shown again')).length >= 5, { what: 'ticks after showing' });
    const later = (await between('shown again')).map((e) => e.payload);
    assert.ok(
      later.every((s) => s.status === 'running' && s.totalMinutes === 60),
      JSON.stringify(later),
    );
    assert.ok(later[0].remainingSeconds < atPause - 10, 'the ticks counted on while hidden');
    for (let i = 1; i < later.length; i++) assert.equal(later[i].remainingSeconds, later[i - 1].remainingSeconds - 1);
    // The page shows what it was last given, and runs.
    await waitFor(
      () =>
        program.execute(`
          const last = window.__e2eSeen.filter((e) => e.event === '${UPDATE}').pop().payload.remainingSeconds;
          const pad = (n) => String(n).padStart(2, '0');
          return document.querySelector('.countdown-clock').textContent === pad(Math.floor(last / 60)) + ':' + pad(last % 60);`),
      { what: 'the clock to show the newest tick' },
    );
    assert.equal(await toggleLabel(), 'Pause');
    assert.deepEqual(await logged(), []);
    program.screenshot('hidden-shown-again');
  });
});
