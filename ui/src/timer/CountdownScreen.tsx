import { Button, CancelIcon, ShortcutLabel, Tooltip } from '../controls';
import { matchesShortcut, shortcutLabel } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { useWindowKeydown } from '../keys/useWindowKeydown';
import { CountdownPanel } from './CountdownPanel';
import type { Mode } from './TimerController';

export interface CountdownScreenProps {
  view: Mode;
  runningMinutes: number;
  remainingSeconds: number;
  isRunning: boolean;
  onPause(): void;
  onResume(): void;
  onCancel(): void;
}

/** Typing into a field keeps its keys: Space types a space, the cancel chord does nothing. */
function isEditable(element: Element | null): boolean {
  if (!element) return false;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  return element.tagName === 'INPUT' || element.tagName === 'TEXTAREA';
}

export function CountdownScreen(props: CountdownScreenProps) {
  const { view, isRunning, onPause, onResume, onCancel } = props;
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

  return (
    <div className={`countdown-screen countdown-${view}`}>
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
      <CountdownPanel {...props} />
    </div>
  );
}
