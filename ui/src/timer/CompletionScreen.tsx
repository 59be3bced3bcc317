import { Button, PageContainer, ShortcutLabel } from '../controls';
import { formatDurationShort } from '../format';
import { shortcutSpoken } from '../keys/shortcuts';
import { usePlatform } from '../keys/usePlatform';
import { CompletionKeys } from './CompletionKeys';

interface CompletionScreenProps {
  completedMinutes: number;
  /** The day's total, already including `completedMinutes`. */
  totalMinutes: number;
  onClickRest: () => void;
  onClickContinue: () => void;
}

export function CompletionScreen({
  completedMinutes,
  totalMinutes,
  onClickRest,
  onClickContinue,
}: CompletionScreenProps) {
  const platform = usePlatform();
  return (
    <PageContainer>
      <CompletionKeys onContinue={onClickContinue} />
      <main className="completion-content">
        <div className="completion-message">
          <p className="completion-title">Well done! {'\u{1F44D}'}</p>
          <p className="completion-total">
            Total: <span className="completion-duration">{formatDurationShort(totalMinutes * 60)}</span> (
            <span className="completion-plus">+</span> {completedMinutes} minutes)
          </p>
        </div>
        <div className="completion-buttons">
          <Button variant="secondary" onClick={onClickRest}>
            Take a break
          </Button>
          {/* The name starts with the visible word, so speech input finds it by what it shows. */}
          <Button
            onClick={onClickContinue}
            aria-label={`Continue: back to presets (${shortcutSpoken('continue', platform)})`}
          >
            Continue <ShortcutLabel action="continue" />
          </Button>
        </div>
      </main>
    </PageContainer>
  );
}
