import { useCallback, useEffect, useState } from 'react';
import { settingStore } from './SettingStore';

export interface Settings {
  theme: string;
  nickname: string;
  /** Stores the nickname; the field follows once the host has it. */
  saveNickname: (nickname: string) => Promise<void>;
}

export function useSettings(): Settings {
  const [theme, setTheme] = useState('system');
  const [nickname, setNickname] = useState('');

  useEffect(() => {
    let live = true;
    (async () => {
      const storedTheme = await settingStore.getTheme();
      const storedNickname = await settingStore.getNickname();
      if (!live) return;
      setTheme(storedTheme);
      setNickname(storedNickname);
    })().catch(() => {
      // The theme provider reports an unreachable store; the defaults stay.
    });
    return () => {
      live = false;
    };
  }, []);

  const saveNickname = useCallback(async (text: string) => {
    await settingStore.setNickname(text);
    setNickname(text);
  }, []);

  return { theme, nickname, saveNickname };
}
