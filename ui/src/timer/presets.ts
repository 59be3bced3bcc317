import { presetEmoji, REST_EMOJI } from '../format';
import type { ShortcutAction } from '../keys/shortcuts';
import { REST_MINUTES, type Mode } from './TimerController';

export interface Preset {
  action: ShortcutAction;
  mode: Mode;
  minutes: number;
  label: string;
  /** What the row's button does, as its accessible name says it before the chord. */
  actionName: string;
  /** The length against the longest preset, not progress. */
  barValue: number;
}

/** A focus row's label carries the same emoji as the countdown header for that length. */
const focusPreset = (action: ShortcutAction, minutes: number, barValue: number): Preset => ({
  action,
  mode: 'focus',
  minutes,
  label: `${presetEmoji(minutes)} ${minutes} minutes`,
  actionName: `Start ${minutes} minutes of focus`,
  barValue,
});

/** The preset screen's rows, in order; its buttons and its keys both read them. */
export const PRESETS: readonly Preset[] = [
  focusPreset('preset1', 5, 10),
  focusPreset('preset2', 15, 25),
  focusPreset('preset3', 30, 50),
  focusPreset('preset4', 60, 100),
  {
    action: 'preset5',
    mode: 'rest',
    minutes: REST_MINUTES,
    label: `${REST_EMOJI} Take ${REST_MINUTES} minutes break`,
    actionName: `Take a ${REST_MINUTES}-minute break`,
    barValue: 10,
  },
];
