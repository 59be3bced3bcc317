import { memo } from 'react';
import { Button, PauseIcon, PlayIcon, ShortcutLabel, Tooltip } from '../controls';

interface PauseToggleProps {
  isRunning: boolean;
  onPause: () => void;
  onResume: () => void;
}

/** Pause while running, resume while paused. Memoised: a tick changes none of its props. */
export const PauseToggle = memo(function PauseToggle({ isRunning, onPause, onResume }: PauseToggleProps) {
  const toggleText = isRunning ? 'Pause' : 'Resume';
  return (
    <Tooltip
      content={
        <>
          {toggleText} <ShortcutLabel action="togglePause" />
        </>
      }
    >
      <Button size="icon" className="countdown-toggle" aria-label={toggleText} onClick={isRunning ? onPause : onResume}>
        {isRunning ? <PauseIcon aria-hidden /> : <PlayIcon aria-hidden />}
      </Button>
    </Tooltip>
  );
});
