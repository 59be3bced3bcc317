import { createContext, useContext } from 'react';

export interface ThemeContextValue {
  theme: string;
  setTheme: (theme: string) => void;
}

/** Outside every provider: "system", and a pick that does nothing. */
export const ThemeContext = createContext<ThemeContextValue>({ theme: 'system', setTheme: () => {} });

export function useTheme(): ThemeContextValue {
  return useContext(ThemeContext);
}
