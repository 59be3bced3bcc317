// The fixed amber of rest periods, for controls that take colours as values.
export const AMBER = 'var(--color-amber-800)';
export const AMBER_TRACK = 'color-mix(in oklab, var(--color-amber-800) 20%, transparent)';
