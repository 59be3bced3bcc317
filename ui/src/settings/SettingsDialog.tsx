import { useId, useState } from 'react';
import { Button, CheckIcon, GearIcon, Input, ModalDialog } from '../controls';
import { ThemeMenu } from '../theme/ThemeMenu';
import { useSettings } from './useSettings';
import './settings.css';

/** The gear button and its dialog: the nickname, saved only by its button, and the theme menu. */
export function SettingsDialog() {
  const { nickname, saveNickname } = useSettings();
  const [open, setOpen] = useState(false);
  const [editedNickname, setEditedNickname] = useState(nickname);
  const [shownNickname, setShownNickname] = useState(nickname);
  const [saving, setSaving] = useState(false);
  const nicknameId = useId();

  // The stored name replaces the field whenever it arrives or changes.
  if (nickname !== shownNickname) {
    setShownNickname(nickname);
    setEditedNickname(nickname);
  }

  const save = async () => {
    setSaving(true);
    try {
      await saveNickname(editedNickname);
    } catch {
      // Nothing to show: the field and the button become usable again.
    } finally {
      setSaving(false);
    }
  };

  return (
    <ModalDialog
      open={open}
      onOpenChange={setOpen}
      title="Settings"
      trigger={
        <Button variant="ghost" size="icon" aria-label="Settings">
          <GearIcon aria-hidden />
        </Button>
      }
    >
      <div className="settings-grid">
        <label htmlFor={nicknameId}>User Name</label>
        <div className="settings-nickname">
          <Input
            id={nicknameId}
            className="settings-nickname-input"
            placeholder="Nickname"
            value={editedNickname}
            disabled={saving}
            onChange={(event) => setEditedNickname(event.target.value)}
          />
          <Button
            variant="outline"
            size="icon"
            aria-label="Save user name"
            disabled={saving}
            onClick={() => void save()}
          >
            <CheckIcon aria-hidden />
          </Button>
        </div>
        <span>Theme</span>
        <div>
          <ThemeMenu />
        </div>
      </div>
    </ModalDialog>
  );
}
