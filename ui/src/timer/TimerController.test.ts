import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TIMER_COMPLETED_EVENT as COMPLETED, TIMER_UPDATE_EVENT as UPDATE } from '../host/timer';
import { FakeHost, installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import { TimerController } from './TimerController';

let host: FakeHost;
let controller: TimerController;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = installFakeHost();
  controller = new TimerController();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  controller.disconnect();
  removeFakeHost();
});

async function connected(): Promise<void> {
  controller.connect();
  await settle();
}

/** Starts a countdown the way the host would run it: reply, then a running snapshot. */
async function started(minutes: number, mode: 'focus' | 'rest'): Promise<void> {
  controller.start(minutes, mode);
  host.snapshot = { totalMinutes: minutes, remainingSeconds: minutes * 60, status: 'running' };
  await settle();
}

/** The host's end of a countdown: a "completed" update, then the completed event. */
function hostCompletes(minutes: number, order: 'update first' | 'event first' = 'update first'): void {
  host.snapshot = { totalMinutes: minutes, remainingSeconds: 0, status: 'completed' };
  if (order === 'update first') {
    host.emit(UPDATE, host.snapshot);
    host.emit(COMPLETED, null);
  } else {
    host.emit(COMPLETED, null);
    host.emit(UPDATE, host.snapshot);
  }
}

describe('start-up', () => {
  it('a fresh page with an idle host shows the presets with a total of 0', async () => {
    await connected();
    expect(controller.getState()).toEqual({
      view: 'select',
      totalMinutes: 0,
      lastCompletedMinutes: 0,
      runningMinutes: 0,
      remainingSeconds: 0,
      running: false,
    });
    expect(host.commands().map((c) => c.command)).toEqual(['get_timer_v2_state']);
    expect(host.handlerCount(UPDATE)).toBe(1);
    expect(host.handlerCount(COMPLETED)).toBe(1);
  });

  it('a reload mid-countdown stays on the presets and its end adds nothing', async () => {
    host.snapshot = { totalMinutes: 30, remainingSeconds: 1200, status: 'running' };
    await connected();
    expect(controller.getState()).toMatchObject({
      view: 'select',
      runningMinutes: 30,
      remainingSeconds: 1200,
      running: true,
    });

    hostCompletes(30);
    await settle();
    expect(controller.getState()).toMatchObject({ view: 'select', totalMinutes: 0, running: false });
    expect(host.commands('show_window').length).toBeGreaterThanOrEqual(1);
  });

  it('a host already "completed" at load only brings the window forward', async () => {
    host.snapshot = { totalMinutes: 15, remainingSeconds: 0, status: 'completed' };
    await connected();
    expect(controller.getState()).toMatchObject({ view: 'select', totalMinutes: 0 });
    expect(host.commands('show_window')).toHaveLength(1);
  });
});

describe('operations', () => {
  beforeEach(connected);

  it('start shows the countdown before any reply arrives', () => {
    host.hold('start_timer_v2');
    controller.start(30, 'focus');
    expect(controller.getState()).toMatchObject({
      view: 'focus',
      runningMinutes: 30,
      remainingSeconds: 1800,
      running: true,
    });
    expect(host.commands('start_timer_v2')).toEqual([
      { command: 'start_timer_v2', args: { minutes: 30, mode: 'focus' } },
    ]);
  });

  it('pause and resume flip running and send their commands with no arguments', async () => {
    await started(15, 'focus');
    controller.pause();
    expect(controller.getState().running).toBe(false);
    controller.resume();
    expect(controller.getState().running).toBe(true);
    expect(host.calls.slice(-2)).toEqual([{ command: 'pause_timer_v2' }, { command: 'resume_timer_v2' }]);
  });

  it('cancel returns to the presets with the running fields cleared', async () => {
    await started(15, 'focus');
    controller.cancel();
    expect(controller.getState()).toEqual({
      view: 'select',
      totalMinutes: 0,
      lastCompletedMinutes: 0,
      runningMinutes: 0,
      remainingSeconds: 0,
      running: false,
    });
    expect(host.commands('cancel_timer_v2')).toHaveLength(1);
  });

  it('takeABreak starts a 5-minute rest', () => {
    controller.takeABreak();
    expect(controller.getState()).toMatchObject({ view: 'rest', runningMinutes: 5, remainingSeconds: 300 });
    expect(host.commands('start_timer_v2')[0].args).toEqual({ minutes: 5, mode: 'rest' });
  });

  it('keepWorking goes to the presets and reset clears the total', async () => {
    await started(5, 'focus');
    hostCompletes(5);
    await settle();
    controller.keepWorking();
    expect(controller.getState()).toMatchObject({ view: 'select', totalMinutes: 5 });
    controller.reset();
    expect(controller.getState().totalMinutes).toBe(0);
  });

  it.each(['paused', 'idle'] as const)('a "%s" update stops the ticking and keeps the view', async (status) => {
    await started(30, 'focus');
    host.emit(UPDATE, { totalMinutes: 30, remainingSeconds: 1000, status });
    expect(controller.getState()).toMatchObject({ view: 'focus', running: false, remainingSeconds: 1000 });
  });
});

describe('completion', () => {
  beforeEach(connected);

  it.each(['update first', 'event first'] as const)('a 30-minute focus period adds 30 once (%s)', async (order) => {
    await started(30, 'focus');
    host.emit(UPDATE, { totalMinutes: 30, remainingSeconds: 1, status: 'running' });
    hostCompletes(30, order);
    await settle();
    expect(controller.getState()).toMatchObject({
      view: 'complete',
      totalMinutes: 30,
      lastCompletedMinutes: 30,
      runningMinutes: 0,
      remainingSeconds: 0,
      running: false,
    });
    // Each signal and the follow-up pass's "completed" snapshot ask for the window.
    expect(host.commands('show_window').length).toBeGreaterThanOrEqual(2);
  });

  it('totals add up over several periods', async () => {
    for (const minutes of [30, 60]) {
      await started(minutes, 'focus');
      hostCompletes(minutes);
      await settle();
      controller.keepWorking();
    }
    expect(controller.getState().totalMinutes).toBe(90);
    expect(controller.getState().lastCompletedMinutes).toBe(60);
  });

  it('a rest period returns to the presets and adds nothing', async () => {
    await started(15, 'focus');
    hostCompletes(15);
    await settle();
    controller.takeABreak();
    host.snapshot = { totalMinutes: 5, remainingSeconds: 300, status: 'running' };
    await settle();
    hostCompletes(5, 'event first');
    await settle();
    expect(controller.getState()).toMatchObject({ view: 'select', totalMinutes: 15, lastCompletedMinutes: 15 });
  });
});

describe('failures are logged, never rolled back', () => {
  beforeEach(connected);

  it.each([
    // The countdown screen stays; the next snapshot (an idle host) stops the ticking.
    ['start_timer_v2', 'Failed to start timer:', () => controller.start(5, 'focus'), { view: 'focus', running: false }],
    ['start_timer_v2', 'Failed to start rest timer:', () => controller.takeABreak(), { view: 'rest', running: false }],
    ['pause_timer_v2', 'Failed to pause timer:', () => controller.pause(), { running: false }],
    ['resume_timer_v2', 'Failed to resume timer:', () => controller.resume(), { running: true }],
    ['cancel_timer_v2', 'Failed to cancel timer:', () => controller.cancel(), { view: 'select' }],
  ])('a refused %s logs "%s"', async (command, text, act, expected) => {
    host.failures.set(command, 'Timer is not paused');
    act();
    await settle();
    expect(consoleError).toHaveBeenCalledWith(text, 'Timer is not paused');
    expect(controller.getState()).toMatchObject(expected);
  });

  it('a refused resume leaves running true until a snapshot says otherwise', async () => {
    await started(30, 'focus');
    host.failures.set('resume_timer_v2', 'Timer is not paused');
    controller.resume();
    await settle();
    expect(consoleError).toHaveBeenCalledWith('Failed to resume timer:', 'Timer is not paused');
    expect(controller.getState().running).toBe(true);
  });

  it('a failed show_window goes unreported', async () => {
    host.failures.set('show_window', 'no window');
    await started(5, 'focus');
    hostCompletes(5);
    await settle();
    expect(consoleError).not.toHaveBeenCalled();
  });
});

describe('synchronisation passes', () => {
  it.each([
    ['the state query', () => host.failures.set('get_timer_v2_state', 'boom')],
    ['the update subscription', () => host.listenFailures.set(UPDATE, 'boom')],
    ['the completed subscription', () => host.listenFailures.set(COMPLETED, 'boom')],
  ])('a failure of %s is logged and ends the pass', async (_name, breakIt) => {
    breakIt();
    await connected();
    expect(consoleError).toHaveBeenCalledWith('Failed to setup timer listeners:', 'boom');
    expect(host.handlerCount(COMPLETED)).toBe(0);
  });

  it("a pass's snapshot is asked for only after the start before it is answered", async () => {
    host.snapshot = { totalMinutes: 30, remainingSeconds: 0, status: 'completed' };
    await connected();
    const queriesBefore = host.commands('get_timer_v2_state').length;

    host.hold('start_timer_v2');
    controller.start(15, 'focus');
    await settle();
    expect(host.commands('get_timer_v2_state')).toHaveLength(queriesBefore);

    host.snapshot = { totalMinutes: 15, remainingSeconds: 900, status: 'running' };
    host.reply('start_timer_v2');
    await settle();
    expect(host.commands('get_timer_v2_state')).toHaveLength(queriesBefore + 1);
    expect(controller.getState()).toMatchObject({ view: 'focus', totalMinutes: 0, running: true });
  });

  it("a superseded pass's late snapshot is ignored", async () => {
    host.hold('get_timer_v2_state');
    controller.connect();
    await settle();
    controller.start(30, 'focus');
    await settle();
    // The load's query answers last, with the idle state from before the start.
    host.reply('get_timer_v2_state', { totalMinutes: 0, remainingSeconds: 0, status: 'idle' });
    await settle();
    expect(controller.getState()).toMatchObject({ runningMinutes: 30, remainingSeconds: 1800, running: true });
  });

  it('a snapshot that changes the length leads to exactly one more pass', async () => {
    await connected();
    host.snapshot = { totalMinutes: 60, remainingSeconds: 3600, status: 'running' };
    const before = host.commands('get_timer_v2_state').length;
    host.emit(UPDATE, host.snapshot);
    await settle();
    expect(host.commands('get_timer_v2_state')).toHaveLength(before + 1);
    host.emit(UPDATE, { ...host.snapshot, remainingSeconds: 3599 });
    await settle();
    expect(host.commands('get_timer_v2_state')).toHaveLength(before + 1);
  });

  it('keeps at most one handler per event however late subscriptions complete', async () => {
    await connected();
    host.holdListens();
    for (let round = 0; round < 5; round += 1) {
      controller.start(15, 'focus');
      await settle();
      controller.cancel();
      await settle();
      controller.start(5, 'rest');
      await settle();
      hostCompletes(5);
      await settle();
      expect(host.handlerCount(UPDATE)).toBeLessThanOrEqual(1);
      expect(host.handlerCount(COMPLETED)).toBeLessThanOrEqual(1);
    }
    host.completeListensNewestFirst();
    await settle();
    expect(host.handlerCount(UPDATE)).toBe(1);
    expect(host.handlerCount(COMPLETED)).toBe(1);
  });

  it('disconnecting drops both subscriptions and ignores later events', async () => {
    await started(30, 'focus');
    controller.disconnect();
    expect(host.handlerCount(UPDATE)).toBe(0);
    expect(host.handlerCount(COMPLETED)).toBe(0);
    host.emit(UPDATE, { totalMinutes: 30, remainingSeconds: 5, status: 'running' });
    expect(controller.getState().remainingSeconds).toBe(1800);
  });
});
