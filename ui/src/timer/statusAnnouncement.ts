import { formatDurationLong } from '../format';
import type { StatusChange } from './TimerController';

/** What a screen reader hears, once, when the countdown's status changes. */
export function statusAnnouncement(change: StatusChange): string {
  switch (change.kind) {
    case 'started': {
      const length = formatDurationLong(change.minutes * 60);
      return change.mode === 'focus' ? `Focus started: ${length}` : `Break started: ${length}`;
    }
    case 'paused':
      return 'Paused';
    case 'resumed':
      return 'Resumed';
    case 'cancelled':
      return 'Cancelled';
    case 'completed':
      return change.mode === 'focus' ? `Focus complete: ${formatDurationLong(change.minutes * 60)}` : 'Break over';
  }
}
