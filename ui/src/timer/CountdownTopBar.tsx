import { memo } from 'react';
import { Button, CancelIcon, ShortcutLabel, Tooltip } from '../controls';
import { shortcutLabel } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';

/** The cancel button above the panel. Memoised: ticks leave it alone. */
export const CountdownTopBar = memo(function CountdownTopBar({ onCancel }: { onCancel(): void }) {
  const platform = usePlatform();
  return (
    <div className="countdown-top-bar">
      <Tooltip
        content={
          <>
            Cancel <ShortcutLabel text={shortcutLabel('cancel', platform)} />
          </>
        }
      >
        <Button variant="ghost" className="countdown-cancel" aria-label="Cancel" onClick={onCancel}>
          <CancelIcon aria-hidden />
        </Button>
      </Tooltip>
    </div>
  );
});
