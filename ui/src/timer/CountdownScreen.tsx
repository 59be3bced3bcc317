import { CountdownKeys } from './CountdownKeys';
import { CountdownPanel } from './CountdownPanel';
import { CountdownTopBar } from './CountdownTopBar';
import type { Mode } from './TimerController';

export interface CountdownScreenProps {
  view: Mode;
  runningMinutes: number;
  remainingSeconds: number;
  isRunning: boolean;
  onPause: () => void;
  onResume: () => void;
  onCancel: () => void;
}

/**
 * Re-renders on every tick; only the clock and the bar change then, and the
 * memoised parts below skip their work.
 */
export function CountdownScreen(props: CountdownScreenProps) {
  const { view, isRunning, onPause, onResume, onCancel } = props;
  return (
    <main className={`countdown-screen countdown-${view}`}>
      <CountdownKeys isRunning={isRunning} onPause={onPause} onResume={onResume} onCancel={onCancel} />
      <CountdownTopBar onCancel={onCancel} />
      <CountdownPanel {...props} />
    </main>
  );
}
