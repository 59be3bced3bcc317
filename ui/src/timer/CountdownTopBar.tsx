import { memo } from 'react';
import { Button, CancelIcon, ShortcutLabel, Tooltip } from '../controls';

/** The cancel button above the panel. Memoised: ticks leave it alone. */
export const CountdownTopBar = memo(function CountdownTopBar({ onCancel }: { onCancel: () => void }) {
  return (
    <div className="countdown-top-bar">
      <Tooltip
        content={
          <>
            Cancel <ShortcutLabel action="cancel" />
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
