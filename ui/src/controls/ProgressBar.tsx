import { memo } from 'react';
import { cx } from './cx';

interface ProgressBarProps {
  /** 0 to 100; missing or not a number shows empty, out-of-range values are clamped. */
  value?: number;
  /** The rest period's amber in place of the theme's primary. */
  rest?: boolean;
  className?: string;
}

/**
 * Memoised: its props are plain values, so a parent's re-render with the same value costs nothing here.
 * Hidden from screen readers: every bar repeats a text beside it (a preset's
 * length, the countdown's clock), and a live bar has its value read out
 * every few seconds while the countdown runs.
 */
export const ProgressBar = memo(function ProgressBar({ value, rest = false, className }: ProgressBarProps) {
  const shown = Math.min(100, Math.max(0, Number.isFinite(value) ? (value as number) : 0));
  return (
    <div
      role="progressbar"
      aria-hidden
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={shown}
      className={cx('progress', rest && 'progress-rest', className)}
    >
      <div
        className="progress-indicator"
        data-testid="progress-indicator"
        style={{ transform: `translateX(-${100 - shown}%)` }}
      />
    </div>
  );
});
