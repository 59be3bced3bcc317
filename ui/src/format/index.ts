export { formatClock, formatClockSpoken, formatDuration, formatDurationLong, formatDurationShort } from './duration';
export type { DurationForm } from './duration';
export { presetEmoji, REST_EMOJI } from './emoji';
export { formatSize } from './size';
