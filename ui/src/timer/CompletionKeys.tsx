import { memo } from 'react';
import { matchesShortcut } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { useWindowKeydown } from '../keys/useWindowKeydown';

/** The completion screen's one shortcut, continue; renders nothing. */
export const CompletionKeys = memo(function CompletionKeys({ onContinue }: { onContinue: () => void }) {
  const platform = usePlatform();
  useWindowKeydown((event) => {
    if (!matchesShortcut('continue', event, platform)) return;
    event.preventDefault();
    onContinue();
  });
  return null;
});
