import './controls.css';

export { AmberButton, Button } from './Button';
export type { ButtonProps, ButtonSize, ButtonVariant } from './Button';
export { Input } from './Input';
export { Label } from './Label';
export { PageContainer } from './PageContainer';
export { ProgressBar } from './ProgressBar';
export { ShortcutLabel } from './ShortcutLabel';
export { Tooltip } from './Tooltip';
export { CancelIcon, PauseIcon, PlayIcon } from './icons';
export { cx } from './cx';
