// The countdown engine through the page's real bridge, on a shortened tick:
// the events of a whole countdown, the commands' replies and errors, and
// the tray title it writes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Program, waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { invokeRaw } from './lib/wire.mjs';

const TICK_MS = 20;
const UPDATE = 'timer_v2://update';
const COMPLETED = 'timer_v2://completed';
const snapshot = (totalMinutes, remainingSeconds, status) => JSON.stringify({ totalMinutes, remainingSeconds, status });
const IDLE = snapshot(0, 0, 'idle');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('the timer engine', () => {
  let program;
  let watcher;
  let seen = 0;
  // Events that arrived since the last call, as [name, payload JSON].
  const newEvents = async () => {
    const all = await program.events();
    const fresh = all.slice(seen).map((e) => [e.name, e.json]);
    seen = all.length;
    return fresh;
  };
  const call = async (command, args = {}) => {
    const reply = await program.invoke(command, args);
    assert.equal(reply.ok, true, `${command} failed: ${reply.error}`);
    return reply;
  };
  const state = async () => (await call('get_timer_v2_state')).json;

  before(async () => {
    watcher = await TrayWatcher.start();
    program = await Program.start({ env: { NIVO_TICK_MS: String(TICK_MS) } });
    await watcher.waitForItem();
    await program.record(UPDATE, COMPLETED);
  });
  after(async () => {
    await program?.stop();
    await watcher?.stop();
  });

  it('counts one minute down to the end: every update in order, then one completed', async () => {
    const start = await call('start_timer_v2', { minutes: 1 });
    assert.equal(start.value, null);
    await waitFor(async () => (await program.events()).some((e) => e.name === COMPLETED), {
      timeout: 15000,
      what: 'the completed event',
    });
    await sleep(TICK_MS * 5);
    const expected = [];
    for (let s = 60; s >= 1; s--) expected.push([UPDATE, snapshot(1, s, 'running')]);
    expected.push([UPDATE, snapshot(1, 0, 'completed')], [COMPLETED, 'null']);
    assert.deepEqual(await newEvents(), expected);

    assert.equal(await state(), '{"totalMinutes":1,"remainingSeconds":0,"status":"completed"}');
    assert.equal(await watcher.label(), 'Nivo Focus');
    program.screenshot('timer-completed');
  });

  it('refuses bad starts with the exact texts, changing and sending nothing', async () => {
    const before = await state();
    const invalid = 'invalid args `minutes` for command `start_timer_v2`: ';
    const cases = [
      [{ minutes: 0 }, 'timer duration must be greater than zero'],
      [{ minutes: 2 ** 62 }, 'timer duration is too large'],
      [{ minutes: -1 }, invalid],
      [{ minutes: 1.5 }, invalid],
      [{ minutes: '5' }, invalid],
      [{ minutes: null }, invalid],
      [{ minutes: 2 ** 64 }, invalid],
      [{}, `${invalid}command start_timer_v2 missing required key minutes`],
    ];
    for (const [args, text] of cases) {
      const reply = await program.invoke('start_timer_v2', args);
      const what = JSON.stringify(args);
      assert.equal(reply.ok, false, what);
      if (text === invalid) assert.ok(reply.error.startsWith(invalid), `${what}: ${reply.error}`);
      else assert.equal(reply.error, text, what);
    }
    await sleep(TICK_MS * 3);
    assert.deepEqual(await newEvents(), []);
    assert.equal(await state(), before);
  });

  it('takes the largest duration whose seconds fit in 64 bits, and not the next one', async () => {
    // The page's JSON writes this double as exactly 307445734561825860.
    await call('start_timer_v2', { minutes: 307445734561825860 });
    const raw = await invokeRaw(program, 'get_timer_v2_state', {});
    assert.match(
      raw,
      /"value":\{"totalMinutes":307445734561825860,"remainingSeconds":18446744073709551600,"status":"running"\}/,
    );
    assert.equal(await watcher.label(), '307445734561825860:00');

    // The next number the page can send arrives as 307445734561825900.
    const tooLarge = await program.invoke('start_timer_v2', { minutes: 307445734561825920 });
    assert.deepEqual(tooLarge, { ok: false, error: 'timer duration is too large' });
    const after = await invokeRaw(program, 'get_timer_v2_state', {});
    assert.match(after, /"totalMinutes":307445734561825860,/, 'the running countdown is untouched');

    await call('cancel_timer_v2');
    await newEvents();
  });

  it('keeps a running countdown going through a refused start', async () => {
    await call('start_timer_v2', { minutes: 5 });
    await waitFor(async () => JSON.parse(await state()).remainingSeconds <= 295, { what: 'a few ticks' });
    const refused = await program.invoke('start_timer_v2', { minutes: 0 });
    assert.equal(refused.ok, false);
    const mark = JSON.parse(await state()).remainingSeconds;
    await waitFor(async () => JSON.parse(await state()).remainingSeconds < mark, { what: 'the next tick' });
    const now = JSON.parse(await state());
    assert.equal(now.totalMinutes, 5);
    assert.equal(now.status, 'running');
    await call('cancel_timer_v2');
    await newEvents();
  });

  it('pauses and resumes keeping the remaining seconds, and refuses resume unless paused', async () => {
    const notPaused = { ok: false, error: 'cannot resume timer that is not paused' };
    assert.equal(await state(), IDLE);
    assert.deepEqual(await program.invoke('resume_timer_v2', {}), notPaused, 'idle');

    await call('start_timer_v2', { minutes: 5 });
    await waitFor(async () => JSON.parse(await state()).remainingSeconds <= 297, { what: 'a few ticks' });
    assert.deepEqual(await program.invoke('resume_timer_v2', {}), notPaused, 'running');

    await call('pause_timer_v2');
    const paused = JSON.parse(await state());
    assert.equal(paused.status, 'paused');
    const label = await watcher.label();
    await newEvents();
    await sleep(TICK_MS * 5);
    await call('pause_timer_v2');
    assert.deepEqual(await newEvents(), [], 'no ticks and no event for a second pause');
    assert.equal(await state(), snapshot(5, paused.remainingSeconds, 'paused'));
    const minutes = String(Math.floor(paused.remainingSeconds / 60)).padStart(2, '0');
    const seconds = String(paused.remainingSeconds % 60).padStart(2, '0');
    assert.equal(label, `${minutes}:${seconds}`, 'the title keeps the time of the pause');
    assert.equal(await watcher.label(), label);

    await call('resume_timer_v2');
    await waitFor(async () => (await program.events()).length >= seen + 3, { what: 'ticks after the resume' });
    const resumed = await newEvents();
    assert.deepEqual(resumed.slice(0, 3), [
      [UPDATE, snapshot(5, paused.remainingSeconds, 'running')],
      [UPDATE, snapshot(5, paused.remainingSeconds - 1, 'running')],
      [UPDATE, snapshot(5, paused.remainingSeconds - 2, 'running')],
    ]);
  });

  it('cancels to idle with one update, also when already idle', async () => {
    for (const when of ['running', 'idle']) {
      await call('cancel_timer_v2');
      await sleep(TICK_MS * 3);
      const events = await newEvents();
      const last = events.pop();
      assert.deepEqual(last, [UPDATE, IDLE], when);
      assert.ok(
        events.every(([name]) => name === UPDATE),
        `${when}: only ticks came before the cancel`,
      );
      assert.equal(await state(), IDLE);
      assert.equal(await watcher.label(), '--:--');
    }
  });
});
