import { memo } from 'react';
import { matchesShortcut } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { useWindowKeydown } from '../keys/useWindowKeydown';
import { PRESETS } from './presets';
import type { Mode } from './TimerController';

/** The preset screen's shortcuts, one per row; renders nothing. */
export const PresetKeys = memo(function PresetKeys({ onStart }: { onStart: (minutes: number, mode: Mode) => void }) {
  const platform = usePlatform();
  useWindowKeydown((event) => {
    const preset = PRESETS.find((p) => matchesShortcut(p.action, event, platform));
    if (!preset) return;
    event.preventDefault();
    onStart(preset.minutes, preset.mode);
  });
  return null;
});
