import { invoke, listen, type Unlisten } from './bridge';

export type TimerStatus = 'idle' | 'running' | 'paused' | 'completed';

/** The host's countdown as it reports it. `totalMinutes` is the countdown's length. */
export interface TimerV2Snapshot {
  totalMinutes: number;
  remainingSeconds: number;
  status: TimerStatus;
}

export const TIMER_UPDATE_EVENT = 'timer_v2://update';
export const TIMER_COMPLETED_EVENT = 'timer_v2://completed';

/** A focus period or a rest: the host words its end-of-period notification by it. */
export type PeriodMode = 'focus' | 'rest';

export const startTimer = (minutes: number, mode: PeriodMode) => invoke<null>('start_timer_v2', { minutes, mode });
export const pauseTimer = () => invoke<null>('pause_timer_v2');
export const resumeTimer = () => invoke<null>('resume_timer_v2');
export const cancelTimer = () => invoke<null>('cancel_timer_v2');
export const getTimerState = () => invoke<TimerV2Snapshot>('get_timer_v2_state');
export const showWindow = () => invoke<null>('show_window');

export const onTimerUpdate = (handler: (snapshot: TimerV2Snapshot) => void): Promise<Unlisten> =>
  listen<TimerV2Snapshot>(TIMER_UPDATE_EVENT, handler);
export const onTimerCompleted = (handler: () => void): Promise<Unlisten> =>
  listen(TIMER_COMPLETED_EVENT, () => handler());
