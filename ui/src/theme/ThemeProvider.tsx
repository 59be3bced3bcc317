import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { settingStore } from '../settings/SettingStore';
import { applyTheme, hasLook } from './applyTheme';
import { ThemeContext } from './themeContext';

const THEME_NAMES = new Set(['light', 'dark', 'system']);

interface ThemeProviderProps {
  children: ReactNode;
  defaultTheme?: string;
  /** Local storage read as a fallback only; never written. */
  storageKey?: string;
}

function storedFallback(storageKey: string, defaultTheme: string): string {
  try {
    const value = window.localStorage.getItem(storageKey);
    return value !== null && THEME_NAMES.has(value) ? value : defaultTheme;
  } catch {
    return defaultTheme;
  }
}

export function ThemeProvider({ children, defaultTheme = 'system', storageKey = 'vite-ui-theme' }: ThemeProviderProps) {
  // Null until the stored theme is read: until then the root keeps the look
  // the previous screen left on it, so returning to a screen in the dark
  // theme draws no frame in the desktop's light look first.
  const [theme, setThemeState] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    settingStore.getTheme().then(
      (stored) => {
        if (!live) return;
        // An empty stored theme falls back like an unreadable store.
        setThemeState(stored ? stored : storedFallback(storageKey, defaultTheme));
      },
      (error: unknown) => {
        console.warn('[ThemeProvider] Failed to read SettingStore', error);
        if (live) setThemeState(storedFallback(storageKey, defaultTheme));
      },
    );
    return () => {
      live = false;
    };
  }, [defaultTheme, storageKey]);

  // Before paint, so a change of theme never shows a frame in the old colours.
  // A page that has no look yet (its first screen) starts in the default.
  useLayoutEffect(() => {
    if (theme !== null) applyTheme(theme);
    else if (!hasLook(document.documentElement)) applyTheme(defaultTheme);
  }, [theme, defaultTheme]);

  // Applied here as well as by the effect: picking the theme already set
  // ("system" again after the desktop changed) must read the desktop anew.
  const setTheme = useCallback((next: string) => {
    applyTheme(next);
    setThemeState(next);
    settingStore.setTheme(next).catch((error: unknown) => {
      console.warn('[ThemeProvider] Failed to persist SettingStore', error);
    });
  }, []);

  const value = useMemo(() => ({ theme: theme ?? defaultTheme, setTheme }), [theme, defaultTheme, setTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
