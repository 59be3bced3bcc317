// Icons of the timer screens: 24-unit line drawings, 2-unit round strokes.
export { Pause as PauseIcon, Play as PlayIcon, X as CancelIcon } from 'lucide-react';
