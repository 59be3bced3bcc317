import {
  AmberButton,
  Button,
  Label,
  PageContainer,
  PlayIcon,
  ProgressBar,
  ShortcutLabel,
} from '../controls';
import { formatDurationLong, presetEmoji, REST_EMOJI } from '../format';
import { matchesShortcut, type ShortcutAction } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { useWindowKeydown } from '../keys/useWindowKeydown';
import { REST_MINUTES, type Mode } from './TimerController';

interface Preset {
  action: ShortcutAction;
  mode: Mode;
  minutes: number;
  label: string;
  /** The length against the longest preset, not progress. */
  barValue: number;
}

/** A focus row's label carries the same emoji as the countdown header for that length. */
const focusPreset = (action: ShortcutAction, minutes: number, barValue: number): Preset => ({
  action,
  mode: 'focus',
  minutes,
  label: `${presetEmoji(minutes)} ${minutes} minutes`,
  barValue,
});

const PRESETS: readonly Preset[] = [
  focusPreset('preset1', 5, 10),
  focusPreset('preset2', 15, 25),
  focusPreset('preset3', 30, 50),
  focusPreset('preset4', 60, 100),
  {
    action: 'preset5',
    mode: 'rest',
    minutes: REST_MINUTES,
    label: `${REST_EMOJI} Take ${REST_MINUTES} minutes break`,
    barValue: 10,
  },
];

interface PresetScreenProps {
  totalMinutes: number;
  onStart(minutes: number, mode: Mode): void;
}

export function PresetScreen({ totalMinutes, onStart }: PresetScreenProps) {
  const platform = usePlatform();

  useWindowKeydown((event) => {
    const preset = PRESETS.find((p) => matchesShortcut(p.action, event, platform));
    if (!preset) return;
    event.preventDefault();
    onStart(preset.minutes, preset.mode);
  });

  return (
    <PageContainer className="preset-screen">
      {/* The header bar with help and settings goes here. */}
      <main className="preset-content">
        <p className="preset-day-line">Today&apos;s Activity - {formatDurationLong(totalMinutes * 60)}</p>
        <ul className="preset-list">
          {PRESETS.map((preset) => {
            const rest = preset.mode === 'rest';
            const PresetButton = rest ? AmberButton : Button;
            return (
              <li key={preset.action} className="preset-row">
                <div className="preset-info">
                  <Label>{preset.label}</Label>
                  <ProgressBar value={preset.barValue} rest={rest} />
                </div>
                <PresetButton
                  size="sm"
                  className="preset-button"
                  onClick={() => onStart(preset.minutes, preset.mode)}
                >
                  <PlayIcon aria-hidden />
                  <ShortcutLabel action={preset.action} />
                </PresetButton>
              </li>
            );
          })}
        </ul>
      </main>
    </PageContainer>
  );
}
