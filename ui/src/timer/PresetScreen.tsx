import {
  AMBER,
  AmberButton,
  AMBER_TRACK,
  Button,
  Label,
  PageContainer,
  PlayIcon,
  ProgressBar,
  ShortcutLabel,
} from '../controls';
import { formatDurationLong } from '../format';
import { matchesShortcut, type ShortcutAction } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { useWindowKeydown } from '../keys/useWindowKeydown';
import type { Mode } from './TimerController';

interface Preset {
  action: ShortcutAction;
  mode: Mode;
  minutes: number;
  label: string;
  /** The length against the longest preset, not progress. */
  barValue: number;
}

const PRESETS: readonly Preset[] = [
  { action: 'preset1', mode: 'focus', minutes: 5, label: '\u{1F634} 5 minutes', barValue: 10 },
  { action: 'preset2', mode: 'focus', minutes: 15, label: '\u{1F680} 15 minutes', barValue: 25 },
  { action: 'preset3', mode: 'focus', minutes: 30, label: '\u{1F3AF} 30 minutes', barValue: 50 },
  { action: 'preset4', mode: 'focus', minutes: 60, label: '\u{1F9D8} 60 minutes', barValue: 100 },
  { action: 'preset5', mode: 'rest', minutes: 5, label: '\u2615\uFE0F Take 5 minutes break', barValue: 10 },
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
                  <ProgressBar
                    value={preset.barValue}
                    color={rest ? AMBER_TRACK : undefined}
                    indicatorColor={rest ? AMBER : undefined}
                  />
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
