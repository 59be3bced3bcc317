import { useEffect, useSyncExternalStore } from 'react';
import { Button } from '../controls';
import { InstallFlow, installFlow, statusText, type RestartHold } from './installFlow';
import './update.css';

interface UpdateStatusProps {
  /** What holds the restart back now: a countdown, its completion screen, or nothing. */
  hold: RestartHold;
  flow?: InstallFlow;
}

/**
 * The install's one status line, laid over the foot of the window on every
 * screen so it never pushes the page: progress with "Cancel", the wait for
 * the countdown, or a failure with "Try again" and "Later".
 */
export function UpdateStatus({ hold, flow = installFlow }: UpdateStatusProps) {
  const state = useSyncExternalStore(flow.subscribe, flow.getState);
  useEffect(() => flow.hold(hold !== null), [flow, hold]);
  if (state.phase === 'idle') return null;
  const failed = state.phase === 'failed';
  return (
    <div className="update-status" role={failed ? 'alert' : 'status'}>
      <p className="update-status-text">{statusText(state, hold)}</p>
      {state.phase === 'downloading' && (
        <Button variant="outline" size="sm" aria-label="Cancel download" onClick={flow.cancel}>
          Cancel
        </Button>
      )}
      {failed && (
        <>
          <Button variant="outline" size="sm" onClick={flow.dismiss}>
            Later
          </Button>
          <Button
            size="sm"
            onClick={() => {
              void flow.start();
            }}
          >
            Try again
          </Button>
        </>
      )}
    </div>
  );
}
