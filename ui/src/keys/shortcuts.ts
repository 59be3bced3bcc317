import type { Platform } from '../host/bridge';

/**
 * Every page shortcut, its chord and its label, in one table so that the key
 * rules and the texts on screen cannot drift apart.
 *
 * The command key is ⌘ (Meta) on macOS and Control on Linux, where WebKitGTK
 * never reports Super as Meta and Super + digit belongs to the desktop.
 */
export type ShortcutAction =
  'preset1' | 'preset2' | 'preset3' | 'preset4' | 'preset5' | 'cancel' | 'continue' | 'togglePause';

/**
 * "exclusive": the command key held and the other three modifiers up.
 * "loose": the command key held; the other modifiers do not matter.
 * "any": no modifier rule at all.
 */
type ModifierRule = 'exclusive' | 'loose' | 'any';

interface Shortcut {
  modifiers: ModifierRule;
  /** `KeyboardEvent.key` values that match; letters compare lower-cased. */
  keys: readonly string[];
  /** `KeyboardEvent.code` values that match regardless of the character. */
  codes?: readonly string[];
  /** The key's name in labels, after the command key's name. */
  keyLabel: string;
  /** The key's name where a screen reader says it, when the label's glyph reads badly. */
  spokenKey?: string;
}

const SHORTCUTS: Readonly<Record<ShortcutAction, Shortcut>> = {
  preset1: { modifiers: 'exclusive', keys: ['1'], keyLabel: '1' },
  preset2: { modifiers: 'exclusive', keys: ['2'], keyLabel: '2' },
  preset3: { modifiers: 'exclusive', keys: ['3'], keyLabel: '3' },
  preset4: { modifiers: 'exclusive', keys: ['4'], keyLabel: '4' },
  preset5: { modifiers: 'exclusive', keys: ['5'], keyLabel: '5' },
  cancel: { modifiers: 'loose', keys: ['k'], codes: ['KeyK'], keyLabel: 'K' },
  // Return and the keypad's Enter both report the key "Enter".
  continue: { modifiers: 'exclusive', keys: ['Enter'], keyLabel: '\u21A9\uFE0E', spokenKey: 'Enter' },
  togglePause: { modifiers: 'any', keys: [' '], codes: ['Space'], keyLabel: 'Space' },
};

const COMMAND_KEY_NAME: Readonly<Record<Platform, string>> = { macos: '⌘', linux: 'Ctrl' };

type ModifierState = Pick<KeyboardEvent, 'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey'>;

function commandHeld(event: ModifierState, platform: Platform): boolean {
  return platform === 'macos' ? event.metaKey : event.ctrlKey;
}

/** Whether any modifier other than the command key is held. */
function otherModifiersHeld(event: ModifierState, platform: Platform): boolean {
  const other = platform === 'macos' ? event.ctrlKey : event.metaKey;
  return other || event.altKey || event.shiftKey;
}

export function matchesShortcut(
  action: ShortcutAction,
  event: Pick<KeyboardEvent, 'key' | 'code'> & ModifierState,
  platform: Platform,
): boolean {
  const shortcut = SHORTCUTS[action];
  if (shortcut.modifiers !== 'any') {
    if (!commandHeld(event, platform)) return false;
    if (shortcut.modifiers === 'exclusive' && otherModifiersHeld(event, platform)) return false;
  }
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  return shortcut.keys.includes(key) || (shortcut.codes?.includes(event.code) ?? false);
}

/**
 * Chords the help dialog names but the page does not handle: the desktop-wide
 * show/hide key (the host grabs it) and the preset keys as one row.
 */
const HELP_ONLY_LABELS: Readonly<Record<'showHide' | 'startTimer', Readonly<Record<Platform, string>>>> = {
  showHide: { macos: '⌘ + E', linux: 'Super + E' },
  startTimer: { macos: `${COMMAND_KEY_NAME.macos} + number`, linux: `${COMMAND_KEY_NAME.linux} + number` },
};

export type LabelledAction = ShortcutAction | keyof typeof HELP_ONLY_LABELS;

/** The label shown in brackets beside a control, e.g. "⌘ + 1" or "Ctrl + 1". */
export function shortcutLabel(action: LabelledAction, platform: Platform): string {
  if (action === 'showHide' || action === 'startTimer') return HELP_ONLY_LABELS[action][platform];
  return chord(SHORTCUTS[action], SHORTCUTS[action].keyLabel, platform);
}

function chord(shortcut: Shortcut, keyName: string, platform: Platform): string {
  return shortcut.modifiers === 'any' ? keyName : `${COMMAND_KEY_NAME[platform]} + ${keyName}`;
}

/** The chord inside a control's accessible name, e.g. "Ctrl + Enter" where the label shows an arrow. */
export function shortcutSpoken(action: ShortcutAction, platform: Platform): string {
  const shortcut = SHORTCUTS[action];
  return chord(shortcut, shortcut.spokenKey ?? shortcut.keyLabel, platform);
}

/** A chord as the desktop names it ("Meta+E") in the page's style ("Meta + E"). */
export function spacedChord(trigger: string): string {
  return trigger.replace(/(?<=\S)\+(?=\S)/g, ' + ');
}
