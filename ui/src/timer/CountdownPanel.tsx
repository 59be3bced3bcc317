import { memo } from 'react';
import { Input, ProgressBar } from '../controls';
import { formatClock, formatClockSpoken, formatDurationLong, presetEmoji, REST_EMOJI } from '../format';
import type { CountdownScreenProps } from './CountdownScreen';
import { PauseToggle } from './PauseToggle';

/**
 * Share of the countdown already gone, 0 to 100. Computed in this order
 * (divide, times 100, floor) in floating point: 87 s left of 5 min gives 72.
 * With no length the quotient is not a number and the bar stays empty.
 */
export function countdownProgress(remainingSeconds: number, runningMinutes: number): number {
  return 100 - Math.floor((remainingSeconds / (runningMinutes * 60)) * 100);
}

export function countdownHeader(view: 'focus' | 'rest', runningMinutes: number): string {
  const length = formatDurationLong(runningMinutes * 60);
  return view === 'focus' ? `Focus - ${presetEmoji(runningMinutes)} ${length}` : `Rest - ${REST_EMOJI} ${length}`;
}

/** Uncontrolled: the text lives only as long as this screen. Memoised: ticks leave it alone. */
const MemoField = memo(function MemoField() {
  return (
    <div className="countdown-memo">
      <Input placeholder="Memo..." aria-label="Memo" className="countdown-memo-input" />
    </div>
  );
});

/**
 * The clock's name, which a reader asks for when it wants it: a timer is not
 * a live region, so the changing name is never read out on a tick.
 */
export function clockName(remainingSeconds: number, isRunning: boolean): string {
  return `${formatClockSpoken(remainingSeconds)} left${isRunning ? '' : ', paused'}`;
}

type CountdownPanelProps = Omit<CountdownScreenProps, 'onCancel'>;

/** A tick changes only the clock's text and the bar's value; everything else here is memoised. */
export function CountdownPanel({
  view,
  runningMinutes,
  remainingSeconds,
  isRunning,
  onPause,
  onResume,
}: CountdownPanelProps) {
  return (
    <section className="countdown-panel">
      <p className="countdown-header">{countdownHeader(view, runningMinutes)}</p>
      <p className="countdown-clock" role="timer" aria-label={clockName(remainingSeconds, isRunning)}>
        {formatClock(remainingSeconds)}
      </p>
      <MemoField />
      <div className="countdown-progress-row">
        <ProgressBar
          value={countdownProgress(remainingSeconds, runningMinutes)}
          rest={view === 'rest'}
          className="countdown-progress"
        />
        <PauseToggle isRunning={isRunning} onPause={onPause} onResume={onResume} />
      </div>
    </section>
  );
}
