import './controls.css';

export { AmberButton, Button } from './Button';
export type { ButtonProps, ButtonSize, ButtonVariant } from './Button';
export { Input } from './Input';
export { Label } from './Label';
export { ModalDialog } from './ModalDialog';
export { PageContainer } from './PageContainer';
export { ProgressBar } from './ProgressBar';
export { ShortcutLabel } from './ShortcutLabel';
export { Tooltip } from './Tooltip';
export { CancelIcon, CheckIcon, CloseIcon, GearIcon, HelpIcon, MoonIcon, PauseIcon, PlayIcon, SunIcon } from './icons';
export { cx } from './cx';
