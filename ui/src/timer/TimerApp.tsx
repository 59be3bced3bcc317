import { UpdateStatus, type RestartHold } from '../update';
import { CompletionScreen } from './CompletionScreen';
import { CountdownScreen } from './CountdownScreen';
import { PresetScreen } from './PresetScreen';
import { StatusAnnouncer } from './StatusAnnouncer';
import type { View } from './TimerController';
import { useTimerController, type TimerControls } from './useTimerController';
import './timer.css';

/** An installed update restarts the program only on the preset screen. */
function restartHold(view: View): RestartHold {
  if (view === 'select') return null;
  return view === 'complete' ? 'completion' : 'countdown';
}

function Screen({ timer }: { timer: TimerControls }) {
  switch (timer.view) {
    case 'focus':
    case 'rest':
      return (
        <CountdownScreen
          view={timer.view}
          runningMinutes={timer.runningMinutes}
          remainingSeconds={timer.remainingSeconds}
          isRunning={timer.running}
          onPause={timer.pause}
          onResume={timer.resume}
          onCancel={timer.cancel}
        />
      );
    case 'complete':
      return (
        <CompletionScreen
          completedMinutes={timer.lastCompletedMinutes}
          totalMinutes={timer.totalMinutes}
          onClickRest={timer.takeABreak}
          onClickContinue={timer.keepWorking}
        />
      );
    default:
      return <PresetScreen totalMinutes={timer.totalMinutes} onStart={timer.start} />;
  }
}

/** The page's root view: one screen chosen by the controller's view, the status region beside it, and the update's status line. */
export function TimerApp() {
  const timer = useTimerController();
  return (
    <>
      {/* First, so that the hidden region sits at the top and never below the full-height screens. */}
      <StatusAnnouncer subscribe={timer.onStatusChange} />
      <Screen timer={timer} />
      <UpdateStatus hold={restartHold(timer.view)} />
    </>
  );
}
