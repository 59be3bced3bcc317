import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { TimerController, type Mode, type StatusChange, type TimerViewState } from './TimerController';

export interface TimerControls extends TimerViewState {
  start: (minutes: number, mode: Mode) => void;
  pause: () => void;
  resume: () => void;
  cancel: () => void;
  complete: () => void;
  reset: () => void;
  keepWorking: () => void;
  takeABreak: () => void;
  /** Status changes as they happen, for the announcer; returns the unsubscribe. */
  onStatusChange: (watcher: (change: StatusChange) => void) => () => void;
}

/** One controller for the lifetime of the calling component, connected while mounted. */
export function useTimerController(): TimerControls {
  const [controller] = useState(() => new TimerController());
  useEffect(() => {
    controller.connect();
    return () => controller.disconnect();
  }, [controller]);
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  return useMemo(
    () => ({
      ...state,
      start: controller.start,
      pause: controller.pause,
      resume: controller.resume,
      cancel: controller.cancel,
      complete: controller.complete,
      reset: controller.reset,
      keepWorking: controller.keepWorking,
      takeABreak: controller.takeABreak,
      onStatusChange: controller.onStatusChange,
    }),
    [state, controller],
  );
}
