import { useRef } from 'react';
import { AlertDialog } from 'radix-ui';
import { Button } from '../controls';
// The overlay, the card and their animations are the other dialogs' own.
import '../controls/dialog.css';

interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
}

/**
 * The update offer. An alert dialog: a click outside does nothing, Escape
 * closes it and the focus starts on "Later", the safe answer.
 */
export function ConfirmDialog({ open, onOpenChange, onConfirm }: ConfirmDialogProps) {
  // The prompt opens by itself, with no trigger to go back to: the focus
  // returns to whatever had it, rather than falling to the page's body.
  const returnTo = useRef<Element | null>(null);
  return (
    <AlertDialog.Root open={open} onOpenChange={onOpenChange}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="dialog-overlay" />
        <AlertDialog.Content
          className="dialog-card"
          onOpenAutoFocus={() => {
            returnTo.current = document.activeElement;
          }}
          onCloseAutoFocus={(event) => {
            const element = returnTo.current;
            if (element instanceof HTMLElement && element.isConnected && element !== document.body) {
              event.preventDefault();
              element.focus();
            }
          }}
        >
          <div className="confirm-header">
            <AlertDialog.Title className="confirm-title">Update Available</AlertDialog.Title>
            <AlertDialog.Description className="confirm-description">
              A new version of the app is available. You can update now or later.
            </AlertDialog.Description>
          </div>
          <div className="confirm-footer">
            <AlertDialog.Cancel asChild>
              <Button variant="outline">Later</Button>
            </AlertDialog.Cancel>
            <AlertDialog.Action asChild>
              <Button variant="default" onClick={onConfirm}>
                Install Now
              </Button>
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
