// Icons of the screens and dialogs: 24-unit line drawings, 2-unit round strokes.
export {
  Check as CheckIcon,
  CircleHelp as HelpIcon,
  Moon as MoonIcon,
  Pause as PauseIcon,
  Play as PlayIcon,
  Settings as GearIcon,
  Sun as SunIcon,
  X as CancelIcon,
  X as CloseIcon,
} from 'lucide-react';
