// Time texts of the screens: fixed English, ASCII digits, no locale.

const SECOND = 1_000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const UNITS = [
  { ms: DAY, short: 'd', long: 'day' },
  { ms: HOUR, short: 'h', long: 'hour' },
  { ms: MINUTE, short: 'm', long: 'minute' },
  { ms: SECOND, short: 's', long: 'second' },
] as const;

export type DurationForm = 'short' | 'long';

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** "mm:ss" within the hour: 3600 prints "00:00", 3661 prints "01:01". */
export function formatClock(seconds: number): string {
  const minutes = Math.floor((seconds % 3600) / 60);
  return `${pad2(minutes)}:${pad2(seconds % 60)}`;
}

/**
 * The largest unit the value reaches, counted to the nearest whole (halves up).
 * The unit is chosen before rounding, so 3599 s reads "60m", not "1h".
 */
export function formatDuration(ms: number, form: DurationForm): string {
  const magnitude = Math.abs(ms);
  const unit = UNITS.find((u) => magnitude >= u.ms) ?? UNITS[UNITS.length - 1];
  const count = Math.round(ms / unit.ms);
  if (form === 'short') return `${count}${unit.short}`;
  const plural = magnitude >= unit.ms * 1.5 ? 's' : '';
  return `${count} ${unit.long}${plural}`;
}

export function formatDurationShort(seconds: number): string {
  return seconds === 0 ? '0s' : formatDuration(seconds * SECOND, 'short');
}

export function formatDurationLong(seconds: number): string {
  return seconds === 0 ? '0s' : formatDuration(seconds * SECOND, 'long');
}

const counted = (n: number, unit: string): string => `${n} ${unit}${n === 1 ? '' : 's'}`;

/**
 * The clock as a reader says it: whole minutes and seconds, with no zero
 * part and no wrap at the hour ("60 minutes", where the clock shows "00:00").
 */
export function formatClockSpoken(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  if (minutes === 0) return counted(rest, 'second');
  return rest === 0 ? counted(minutes, 'minute') : `${counted(minutes, 'minute')} ${counted(rest, 'second')}`;
}
