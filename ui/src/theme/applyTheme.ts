const DARK_QUERY = '(prefers-color-scheme: dark)';

/**
 * Puts the theme's class on the root element: "system" resolves to "light" or
 * "dark" by the desktop's preference as it is now. Any other stored value goes
 * on as it is, unless it cannot be a class name (empty, or with spaces), which
 * leaves the root with neither class and so in the light colours.
 */
export function applyTheme(theme: string, root: HTMLElement = document.documentElement): void {
  root.classList.remove('light', 'dark');
  if (theme === 'system') {
    root.classList.add(window.matchMedia(DARK_QUERY).matches ? 'dark' : 'light');
    return;
  }
  if (theme !== '' && !/\s/.test(theme)) root.classList.add(theme);
}

/** Whether a theme has already been put on the root. */
export function hasLook(root: HTMLElement): boolean {
  return root.classList.length > 0;
}
