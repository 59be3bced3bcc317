import { memo } from 'react';
import { matchesShortcut } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { useWindowKeydown } from '../keys/useWindowKeydown';

interface CountdownKeysProps {
  isRunning: boolean;
  onPause: () => void;
  onResume: () => void;
  onCancel: () => void;
}

/** Typing into a field keeps its keys: Space types a space, the cancel chord does nothing. */
function isEditable(element: Element | null): boolean {
  if (!element) return false;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  return element.tagName === 'INPUT' || element.tagName === 'TEXTAREA';
}

/**
 * The countdown's shortcuts; renders nothing. A component of its own so that
 * ticks, which change none of its props, do not re-run the keydown hook.
 */
export const CountdownKeys = memo(function CountdownKeys({
  isRunning,
  onPause,
  onResume,
  onCancel,
}: CountdownKeysProps) {
  const platform = usePlatform();
  useWindowKeydown((event) => {
    if (isEditable(document.activeElement)) return;
    if (matchesShortcut('cancel', event, platform)) {
      event.preventDefault();
      onCancel();
    } else if (matchesShortcut('togglePause', event, platform)) {
      event.preventDefault();
      if (isRunning) onPause();
      else onResume();
    }
  });
  return null;
});
