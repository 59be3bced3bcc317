import { memo } from 'react';
import { Button, PauseIcon, PlayIcon, ShortcutLabel, Tooltip } from '../controls';
import { shortcutLabel } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';

interface PauseToggleProps {
  isRunning: boolean;
  onPause(): void;
  onResume(): void;
}

/** Pause while running, resume while paused. Memoised: a tick changes none of its props. */
export const PauseToggle = memo(function PauseToggle({ isRunning, onPause, onResume }: PauseToggleProps) {
  const platform = usePlatform();
  const toggleText = isRunning ? 'Pause' : 'Resume';
  return (
    <Tooltip
      content={
        <>
          {toggleText} <ShortcutLabel text={shortcutLabel('togglePause', platform)} />
        </>
      }
    >
      <Button size="icon" className="countdown-toggle" aria-label={toggleText} onClick={isRunning ? onPause : onResume}>
        {isRunning ? <PauseIcon aria-hidden /> : <PlayIcon aria-hidden />}
      </Button>
    </Tooltip>
  );
});
