import { SettingsDialog } from '../settings/SettingsDialog';
import { HelpDialog } from './HelpDialog';
import './help.css';

export function HeaderBar() {
  return (
    <header className="header-bar">
      <HelpDialog />
      <SettingsDialog />
    </header>
  );
}
