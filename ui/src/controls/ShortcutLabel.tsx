import { shortcutLabel, type LabelledAction } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';

/**
 * An action's key chord in brackets and the monospace face, e.g. "(⌘ + 1)".
 * It reads the platform itself so that no screen can pair a label with the
 * wrong command key; `chord` replaces the table's text where the desktop
 * chose the keys. Controls sit above keys/: keys/ never imports from here.
 */
export function ShortcutLabel({ action, chord }: { action: LabelledAction; chord?: string }) {
  const platform = usePlatform();
  return <span className="shortcut-label">({chord ?? shortcutLabel(action, platform)})</span>;
}
