import { useEffect, useState } from 'react';
import type { StatusChange } from './TimerController';
import { statusAnnouncement } from './statusAnnouncement';

interface StatusAnnouncerProps {
  subscribe: (watcher: (change: StatusChange) => void) => () => void;
}

/**
 * A polite live region that outlives the screens: a region mounted together
 * with its text is often not read, so it stays while the screens change.
 * Each announcement is a new node, so the same text twice is read twice.
 */
export function StatusAnnouncer({ subscribe }: StatusAnnouncerProps) {
  const [said, setSaid] = useState({ text: '', count: 0 });
  useEffect(
    () => subscribe((change) => setSaid((prev) => ({ text: statusAnnouncement(change), count: prev.count + 1 }))),
    [subscribe],
  );
  return (
    <div role="status" className="sr-only" data-testid="status-announcer">
      {said.text !== '' && <span key={said.count}>{said.text}</span>}
    </div>
  );
}
