import {
  AMBER,
  AMBER_TRACK,
  Button,
  Input,
  PauseIcon,
  PlayIcon,
  ProgressBar,
  ShortcutLabel,
  Tooltip,
} from '../controls';
import { formatClock, formatDurationLong, presetEmoji, REST_EMOJI } from '../format';
import { shortcutLabel } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import type { CountdownScreenProps } from './CountdownScreen';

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
  return view === 'focus'
    ? `Focus - ${presetEmoji(runningMinutes)} ${length}`
    : `Rest - ${REST_EMOJI} ${length}`;
}

type CountdownPanelProps = Omit<CountdownScreenProps, 'onCancel'>;

export function CountdownPanel({
  view,
  runningMinutes,
  remainingSeconds,
  isRunning,
  onPause,
  onResume,
}: CountdownPanelProps) {
  const platform = usePlatform();
  const rest = view === 'rest';
  const toggleText = isRunning ? 'Pause' : 'Resume';

  return (
    <section className="countdown-panel">
      <p className="countdown-header">{countdownHeader(view, runningMinutes)}</p>
      <p className="countdown-clock" role="timer">
        {formatClock(remainingSeconds)}
      </p>
      <div className="countdown-memo">
        {/* Uncontrolled: the text lives only as long as this screen. */}
        <Input placeholder="Memo..." aria-label="Memo" className="countdown-memo-input" />
      </div>
      <div className="countdown-progress-row">
        <ProgressBar
          value={countdownProgress(remainingSeconds, runningMinutes)}
          color={rest ? AMBER_TRACK : undefined}
          indicatorColor={rest ? AMBER : undefined}
          className="countdown-progress"
        />
        <Tooltip
          content={
            <>
              {toggleText} <ShortcutLabel text={shortcutLabel('togglePause', platform)} />
            </>
          }
        >
          <Button
            size="icon"
            className="countdown-toggle"
            aria-label={toggleText}
            onClick={isRunning ? onPause : onResume}
          >
            {isRunning ? <PauseIcon aria-hidden /> : <PlayIcon aria-hidden />}
          </Button>
        </Tooltip>
      </div>
    </section>
  );
}
