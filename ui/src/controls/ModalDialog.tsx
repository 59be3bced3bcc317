import { cloneElement, type ReactElement, type ReactNode } from 'react';
import { Dialog } from 'radix-ui';
import './dialog.css';
import { CloseIcon } from './icons';
import { cx } from './cx';

interface ModalDialogProps {
  /** The control that opens the dialog; it becomes the trigger itself, unwrapped. */
  trigger: ReactElement;
  title: ReactNode;
  titleClassName?: string;
  children: ReactNode;
  /** Given together, the caller keeps the open state; otherwise the dialog does. */
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  className?: string;
}

const FOCUSABLE = 'button, input, select, textarea, [tabindex]:not([tabindex="-1"])';

/**
 * Focus goes to the first control that is not a link (a contact link must not
 * be one key press away from opening the browser), with a text field's text
 * selected so that typing replaces it.
 */
function focusFirstControl(event: Event): void {
  event.preventDefault();
  const card = event.currentTarget as HTMLElement;
  const first = [...card.querySelectorAll<HTMLElement>(FOCUSABLE)].find(
    (el) => !(el as HTMLButtonElement).disabled && el.tabIndex >= 0,
  );
  (first ?? card).focus();
  if (first instanceof HTMLInputElement) first.select();
}

/**
 * WebKit turns a button with a popup into a combo box for screen readers,
 * which a dialog's trigger is not: it stays a plain button, and the dialog
 * says what it is once it opens.
 */
function plainButton(trigger: ReactElement): ReactElement {
  return cloneElement(trigger as ReactElement<Record<string, unknown>>, {
    'aria-haspopup': undefined,
    'aria-expanded': undefined,
  });
}

/** The dialog shell of the settings and help dialogs; Radix keeps focus inside and closes on Escape. */
export function ModalDialog({
  trigger,
  title,
  titleClassName,
  children,
  open,
  onOpenChange,
  className,
}: ModalDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Trigger asChild>{plainButton(trigger)}</Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className={cx('dialog-card', className)}
          onOpenAutoFocus={focusFirstControl}
          aria-describedby={undefined}
        >
          <div className="dialog-header">
            <Dialog.Title className={cx('dialog-title', titleClassName)}>{title}</Dialog.Title>
          </div>
          {children}
          <Dialog.Close className="dialog-close">
            <CloseIcon aria-hidden />
            <span className="sr-only">Close</span>
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
