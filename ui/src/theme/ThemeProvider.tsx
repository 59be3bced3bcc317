import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { settingStore } from '../settings/SettingStore';
import { applyTheme } from './applyTheme';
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
  const [theme, setThemeState] = useState(defaultTheme);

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
  useLayoutEffect(() => {
    applyTheme(theme);
  }, [theme]);

  const setTheme = useCallback((next: string) => {
    setThemeState(next);
    settingStore.setTheme(next).catch((error: unknown) => {
      console.warn('[ThemeProvider] Failed to persist SettingStore', error);
    });
  }, []);

  const value = useMemo(() => ({ theme, setTheme }), [theme, setTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
