import { useEffect, useState } from 'react';
import { ConfirmDialog } from './ConfirmDialog';
import { InstallFlow, installFlow } from './installFlow';
import { isUpdateAvailable } from './updater';
import './update.css';

/**
 * Offers a newer release each time the page frame mounts, unless an install
 * is already under way, waiting or failed (the status line speaks for it).
 * "Install Now" starts the install; its progress and outcome show in the
 * status line (UpdateStatus). A failed check shows nothing and goes to the
 * console like every failed host call.
 */
export function UpdatePrompt({ flow = installFlow }: { flow?: InstallFlow }) {
  const [available, setAvailable] = useState(false);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (!flow.isIdle) return;
    isUpdateAvailable().then(
      (found) => {
        setAvailable(found);
        if (found && flow.isIdle) setOpen(true);
      },
      (error: unknown) => console.error('Failed to check for updates:', error),
    );
  }, [flow]);

  if (!available) return null;
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={setOpen}
      onConfirm={() => {
        void flow.start();
      }}
    />
  );
}
