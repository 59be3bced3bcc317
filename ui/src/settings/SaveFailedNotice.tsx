import { useEffect, useState } from 'react';
import { settingStore } from './SettingStore';
import './settings.css';

export const SAVE_FAILED_TEXT = 'Your settings could not be saved';
/** How long the notice stays; the next change tries to save again. */
export const SAVE_FAILED_SHOWN_MS = 6000;

/**
 * A short line shown once for each failed autosave of the settings (a
 * read-only or full disk), so a theme or nickname change that was not kept
 * does not pass in silence. The host's reason goes to the console.
 */
export function SaveFailedNotice() {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    let active = true;
    let stop: (() => void) | undefined;
    let hide: ReturnType<typeof setTimeout> | undefined;
    settingStore.store
      .onSaveFailed((error) => {
        console.error('Failed to save settings:', error);
        setShown(true);
        clearTimeout(hide);
        hide = setTimeout(() => setShown(false), SAVE_FAILED_SHOWN_MS);
      })
      .then(
        (unlisten) => {
          if (active) stop = unlisten;
          else unlisten();
        },
        (error: unknown) => console.error('Failed to watch settings saves:', error),
      );
    return () => {
      active = false;
      stop?.();
      clearTimeout(hide);
    };
  }, []);
  if (!shown) return null;
  return (
    <p role="status" className="save-failed-notice">
      {SAVE_FAILED_TEXT}
    </p>
  );
}
