import { useEffect, useState } from 'react';
import { Button, CloseIcon, HelpIcon, ModalDialog, ShortcutLabel } from '../controls';
import { getShowHideShortcut } from '../host/shortcut';
import { spacedChord, type LabelledAction } from '../keys/shortcuts';
import { CONTACT_URL } from './contact';

const ROWS: ReadonlyArray<{ label: string; action: LabelledAction }> = [
  { label: 'Show/Hide', action: 'showHide' },
  { label: 'Start timer', action: 'startTimer' },
  { label: 'Pause/Resume', action: 'togglePause' },
  { label: 'Cancel', action: 'cancel' },
];

/** What the show/hide row says when the desktop bound no keys to it. */
const SHOW_HIDE_NOT_SET = 'not set';

/**
 * The show/hide keys the desktop actually bound, which the user may have
 * changed in its settings, or "not set" when it bound none; undefined (the
 * preferred keys) until the host says. Asked each time the dialog opens: a
 * desktop may bind them late.
 */
function useBoundShowHide(): string | undefined {
  const [chord, setChord] = useState<string>();
  useEffect(() => {
    let live = true;
    getShowHideShortcut().then(
      (trigger) => {
        if (live) setChord(trigger ? spacedChord(trigger) : SHOW_HIDE_NOT_SET);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return chord;
}

function ShortcutRows() {
  const showHide = useBoundShowHide();
  return ROWS.map((row) => [
    <span key={`${row.action}-label`}>{row.label}</span>,
    <ShortcutLabel
      key={`${row.action}-keys`}
      action={row.action}
      chord={row.action === 'showHide' ? showHide : undefined}
    />,
  ]);
}

export function HelpDialog() {
  return (
    <ModalDialog
      title="Help"
      titleClassName="help-title"
      trigger={
        <Button variant="ghost" size="icon" aria-label="Help">
          <HelpIcon aria-hidden />
        </Button>
      }
    >
      <div className="help-body">
        <section className="help-section">
          <h3 className="help-heading">Keyboard Shortcuts</h3>
          <div className="help-shortcuts">
            <ShortcutRows />
          </div>
        </section>
        <section className="help-section">
          <h3 className="help-heading">Contact</h3>
          <div className="help-contact">
            <a
              href={CONTACT_URL}
              target="_blank"
              rel="noopener noreferrer"
              className="help-contact-link"
              aria-label="Contact the maker (opens in your browser)"
            >
              <CloseIcon aria-hidden />
            </a>
          </div>
        </section>
      </div>
    </ModalDialog>
  );
}
