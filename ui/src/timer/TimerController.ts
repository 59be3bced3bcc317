import type { Unlisten } from '../host/bridge';
import {
  cancelTimer,
  getTimerState,
  onTimerCompleted,
  onTimerUpdate,
  pauseTimer,
  resumeTimer,
  showWindow,
  startTimer,
  type PeriodMode,
  type TimerV2Snapshot,
} from '../host/timer';

export type Mode = PeriodMode;
export type View = 'select' | Mode | 'complete';

/** What the screens see. Replaced as a whole on every change. */
export interface TimerViewState {
  view: View;
  /** The day's total of completed focus minutes since the page loaded. */
  totalMinutes: number;
  lastCompletedMinutes: number;
  runningMinutes: number;
  remainingSeconds: number;
  running: boolean;
}

export const REST_MINUTES = 5;

const INITIAL: TimerViewState = {
  view: 'select',
  totalMinutes: 0,
  lastCompletedMinutes: 0,
  runningMinutes: 0,
  remainingSeconds: 0,
  running: false,
};

const CLEARED = { running: false, runningMinutes: 0, remainingSeconds: 0 } as const;

/**
 * A change of the countdown's status that the user should hear about once:
 * never a tick, and only the first of a countdown's completion signals.
 */
export type StatusChange =
  | { kind: 'started'; mode: Mode; minutes: number }
  | { kind: 'paused' }
  | { kind: 'resumed' }
  | { kind: 'cancelled' }
  | { kind: 'completed'; mode: Mode; minutes: number };

interface Pass {
  alive: boolean;
  unlisteners: Unlisten[];
  /** The values that, when they change, call for the next pass. */
  activeMode: Mode | null;
  totalMinutes: number;
  runningMinutes: number;
}

/**
 * Mirrors the host's one countdown. The host is the authority: operations
 * change the local fields at once so the screen answers without waiting, and
 * every snapshot from the host corrects them afterwards.
 */
export class TimerController {
  private state: TimerViewState = INITIAL;
  /** The kind of countdown this page started; "focus"/"rest" views go with it. */
  private activeMode: Mode | null = null;
  private readonly watchers = new Set<() => void>();
  private readonly statusWatchers = new Set<(change: StatusChange) => void>();
  private connected = false;
  private pass: Pass | null = null;
  /** Settles when every timer command sent so far has been answered. */
  private commandsSettled: Promise<unknown> = Promise.resolve();

  getState = (): TimerViewState => this.state;

  subscribe = (watcher: () => void): (() => void) => {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  };

  /** Calls the watcher once for each status change from now on; returns the unsubscribe. */
  onStatusChange = (watcher: (change: StatusChange) => void): (() => void) => {
    this.statusWatchers.add(watcher);
    return () => {
      this.statusWatchers.delete(watcher);
    };
  };

  /** Follows the host from now on: fetches its state and subscribes to its events. */
  connect(): void {
    this.connected = true;
    this.runPass();
  }

  /** Drops the subscriptions; late replies and events are ignored. */
  disconnect(): void {
    this.connected = false;
    this.dropPass();
  }

  start = (minutes: number, mode: Mode): void => {
    this.begin(minutes, mode, 'Failed to start timer:');
  };

  takeABreak = (): void => {
    this.begin(REST_MINUTES, 'rest', 'Failed to start rest timer:');
  };

  pause = (): void => {
    const wasRunning = this.state.running;
    this.set({ running: false });
    this.send(pauseTimer(), 'Failed to pause timer:');
    this.afterChange();
    if (wasRunning) this.tellStatus({ kind: 'paused' });
  };

  resume = (): void => {
    const wasRunning = this.state.running;
    this.set({ running: true });
    this.send(resumeTimer(), 'Failed to resume timer:');
    this.afterChange();
    if (!wasRunning) this.tellStatus({ kind: 'resumed' });
  };

  cancel = (): void => {
    const hadCountdown = this.activeMode !== null;
    this.activeMode = null;
    this.set({ view: 'select', ...CLEARED });
    this.send(cancelTimer(), 'Failed to cancel timer:');
    this.afterChange();
    if (hadCountdown) this.tellStatus({ kind: 'cancelled' });
  };

  /**
   * The countdown has ended. Only the first signal of a countdown counts:
   * clearing the active mode turns any later one into a plain window request.
   */
  complete = (): void => {
    const { totalMinutes, runningMinutes } = this.state;
    const ended = this.activeMode;
    if (this.activeMode === 'focus') {
      this.set({
        view: 'complete',
        totalMinutes: totalMinutes + runningMinutes,
        lastCompletedMinutes: runningMinutes,
      });
    } else if (this.activeMode === 'rest') {
      this.set({ view: 'select' });
    }
    this.activeMode = null;
    this.set(CLEARED);
    showWindow().catch(() => {});
    this.afterChange();
    if (ended) this.tellStatus({ kind: 'completed', mode: ended, minutes: runningMinutes });
  };

  keepWorking = (): void => {
    this.set({ view: 'select' });
    this.afterChange();
  };

  reset = (): void => {
    this.set({ totalMinutes: 0 });
    this.afterChange();
  };

  applySnapshot = (snapshot: TimerV2Snapshot): void => {
    if (snapshot.status === 'completed') {
      this.complete();
      return;
    }
    this.set({
      runningMinutes: snapshot.totalMinutes,
      remainingSeconds: snapshot.remainingSeconds,
      running: snapshot.status === 'running',
    });
    this.afterChange();
  };

  private begin(minutes: number, mode: Mode, failure: string): void {
    this.activeMode = mode;
    this.set({ view: mode, runningMinutes: minutes, remainingSeconds: minutes * 60, running: true });
    this.send(startTimer(minutes, mode), failure);
    this.afterChange();
    this.tellStatus({ kind: 'started', mode, minutes });
  }

  private tellStatus(change: StatusChange): void {
    for (const watcher of [...this.statusWatchers]) watcher(change);
  }

  private set(patch: Partial<TimerViewState>): void {
    this.state = { ...this.state, ...patch };
  }

  private send(reply: Promise<unknown>, failure: string): void {
    const logged = reply.catch((error: unknown) => console.error(failure, error));
    this.commandsSettled = Promise.all([this.commandsSettled, logged]);
  }

  /** Tells the screens, then starts a new pass if the mode, total or length moved. */
  private afterChange(): void {
    for (const watcher of [...this.watchers]) watcher();
    const pass = this.pass;
    if (!this.connected || !pass) return;
    if (
      pass.activeMode !== this.activeMode ||
      pass.totalMinutes !== this.state.totalMinutes ||
      pass.runningMinutes !== this.state.runningMinutes
    ) {
      this.runPass();
    }
  }

  private dropPass(): void {
    const pass = this.pass;
    if (!pass) return;
    pass.alive = false;
    for (const unlisten of pass.unlisteners.splice(0)) unlisten();
    this.pass = null;
  }

  /** Re-reads the host's state and renews both subscriptions. */
  private runPass(): void {
    this.dropPass();
    const pass: Pass = {
      alive: true,
      unlisteners: [],
      activeMode: this.activeMode,
      totalMinutes: this.state.totalMinutes,
      runningMinutes: this.state.runningMinutes,
    };
    this.pass = pass;
    const keep = (unlisten: Unlisten): void => {
      if (pass.alive) pass.unlisteners.push(unlisten);
      else unlisten();
    };
    const whileAlive =
      <A extends unknown[]>(handler: (...args: A) => void) =>
      (...args: A): void => {
        if (pass.alive) handler(...args);
      };
    const commandsBefore = this.commandsSettled;

    const run = async (): Promise<void> => {
      // A snapshot asked for before an earlier start is answered could predate
      // that start and end the new countdown at once; wait for the replies.
      await commandsBefore;
      if (!pass.alive) return;
      const snapshot = await getTimerState();
      if (!pass.alive) return;
      this.applySnapshot(snapshot);
      if (!pass.alive) return;
      keep(await onTimerUpdate(whileAlive(this.applySnapshot)));
      if (!pass.alive) return;
      keep(await onTimerCompleted(whileAlive(this.complete)));
    };
    run().catch((error: unknown) => console.error('Failed to setup timer listeners:', error));
  }
}
