import { Button, CloseIcon, HelpIcon, ModalDialog, ShortcutLabel } from '../controls';
import type { LabelledAction } from '../keys/shortcuts';
import { CONTACT_URL } from './contact';

const ROWS: ReadonlyArray<{ label: string; action: LabelledAction }> = [
  { label: 'Show/Hide', action: 'showHide' },
  { label: 'Start timer', action: 'startTimer' },
  { label: 'Pause/Resume', action: 'togglePause' },
  { label: 'Cancel', action: 'cancel' },
];

export function HelpDialog() {
  return (
    <ModalDialog
      title="Help"
      titleClassName="help-title"
      trigger={
        <Button variant="ghost" size="icon">
          <HelpIcon aria-hidden />
        </Button>
      }
    >
      <div className="help-body">
        <section className="help-section">
          <h3 className="help-heading">Keyboard Shortcuts</h3>
          <div className="help-shortcuts">
            {ROWS.map((row) => [
              <span key={`${row.action}-label`}>{row.label}</span>,
              <ShortcutLabel key={`${row.action}-keys`} action={row.action} />,
            ])}
          </div>
        </section>
        <section className="help-section">
          <h3 className="help-heading">Contact</h3>
          <div className="help-contact">
            <a href={CONTACT_URL} target="_blank" rel="noopener noreferrer" className="help-contact-link">
              <CloseIcon aria-hidden />
            </a>
          </div>
        </section>
      </div>
    </ModalDialog>
  );
}
