import { useEffect, useState } from 'react';
import { ConfirmDialog } from './ConfirmDialog';
import { checkUpdate, isUpdateAvailable, restartApp } from './updater';
import './update.css';

/**
 * Offers a newer release each time the page frame mounts; "Install Now"
 * downloads it with a counting status line, and the host restarts into it.
 * A failure shows the user nothing (the status keeps its last text, no
 * restart) and goes to the console like every failed host call.
 */
export function UpdatePrompt() {
  const [available, setAvailable] = useState(false);
  const [open, setOpen] = useState(false);
  const [statusText, setStatusText] = useState('');

  useEffect(() => {
    isUpdateAvailable().then(
      (found) => {
        setAvailable(found);
        if (found) setOpen(true);
      },
      (error: unknown) => console.error('Failed to check for updates:', error),
    );
  }, []);

  const install = async (): Promise<void> => {
    const update = await checkUpdate();
    if (!update) return;
    let downloaded = 0;
    let total = 0;
    await update.downloadAndInstall((event) => {
      switch (event.event) {
        case 'Started':
          setStatusText('Started');
          total = event.data.contentLength ?? 0;
          console.log(`started downloading ${String(event.data.contentLength)} bytes`);
          break;
        case 'Progress':
          setStatusText(`Downloading ${downloaded} from ${total}`);
          downloaded += event.data.chunkLength;
          console.log(`downloaded ${downloaded} from ${total}`);
          break;
        case 'Finished':
          setStatusText('Finished, restarting...');
          break;
      }
    });
    await restartApp();
  };

  if (!available) return null;
  return (
    <div className="update-prompt">
      {statusText !== '' && <p className="update-status">{statusText}</p>}
      <ConfirmDialog
        open={open}
        onOpenChange={setOpen}
        onConfirm={() => {
          install().catch((error: unknown) => console.error('Failed to install update:', error));
        }}
      />
    </div>
  );
}
