import { AmberButton, Button, Label, PageContainer, PlayIcon, ProgressBar, ShortcutLabel } from '../controls';
import { formatDurationLong } from '../format';
import { HeaderBar } from '../help/HeaderBar';
import { shortcutSpoken } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { PresetKeys } from './PresetKeys';
import { PRESETS } from './presets';
import type { Mode } from './TimerController';

interface PresetScreenProps {
  totalMinutes: number;
  onStart: (minutes: number, mode: Mode) => void;
}

export function PresetScreen({ totalMinutes, onStart }: PresetScreenProps) {
  const platform = usePlatform();
  return (
    <PageContainer className="preset-screen">
      <PresetKeys onStart={onStart} />
      <HeaderBar />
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
                  aria-label={`${preset.actionName} (${shortcutSpoken(preset.action, platform)})`}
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
