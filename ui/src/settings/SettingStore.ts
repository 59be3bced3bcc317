import { DeferredStore } from '../host/store';

/** "light", "dark" or "system"; a stored value outside these passes through as it is. */
export type Theme = 'light' | 'dark' | 'system';

export const SETTINGS_PATH = 'setting.json';
const DEFAULT_THEME: Theme = 'system';
const DEFAULT_NICKNAME = '';

/** The value under `key` when it is a string; otherwise the fallback, with a warning for a value of the wrong type. */
async function stringSetting(store: DeferredStore, key: string, fallback: string): Promise<string> {
  const value = await store.get<unknown>(key);
  if (value === undefined || value === null) return fallback;
  if (typeof value === 'string') return value;
  console.warn(`[SettingStore] "${key}" in ${SETTINGS_PATH} is not a text; using "${fallback}"`);
  return fallback;
}

/** The page's settings over "setting.json", with their defaults. */
export class SettingStore {
  readonly store = new DeferredStore(SETTINGS_PATH, {
    autoSave: true,
    defaults: { theme: DEFAULT_THEME, nickname: DEFAULT_NICKNAME },
  });

  getTheme(): Promise<string> {
    return stringSetting(this.store, 'theme', DEFAULT_THEME);
  }
  setTheme(theme: string): Promise<void> {
    return this.store.set('theme', theme);
  }
  getNickname(): Promise<string> {
    return stringSetting(this.store, 'nickname', DEFAULT_NICKNAME);
  }
  setNickname(nickname: string): Promise<void> {
    return this.store.set('nickname', nickname);
  }
}

/** The one settings object of the page, shared by all its users. */
export const settingStore = new SettingStore();
