import { Button, PageContainer, ShortcutLabel } from '../controls';
import { formatDurationShort } from '../format';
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
          <Button onClick={onClickContinue}>
            Continue <ShortcutLabel action="continue" />
          </Button>
        </div>
      </main>
    </PageContainer>
  );
}
