import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost, type FakeHost } from '../test/fakeHost';
import { SettingStore } from './SettingStore';

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost('linux');
});
afterEach(() => {
  removeFakeHost();
});

describe('SettingStore', () => {
  it('loads "setting.json" with autosave and the two defaults', async () => {
    const settings = new SettingStore();
    expect(await settings.getTheme()).toBe('system');
    expect(await settings.getNickname()).toBe('');
    expect(host.commands('plugin:store|load')[0].args).toEqual({
      path: 'setting.json',
      options: { autoSave: true, defaults: { theme: 'system', nickname: '' } },
    });
  });

  it.each([
    { stored: {}, theme: 'system', nickname: '', warnings: 0 },
    { stored: { theme: null, nickname: null }, theme: 'system', nickname: '', warnings: 0 },
    { stored: { theme: 'dark' }, theme: 'dark', nickname: '', warnings: 0 },
    { stored: { theme: 'blue', nickname: 'Ann' }, theme: 'blue', nickname: 'Ann', warnings: 0 },
    { stored: { theme: 42, nickname: ['x'] }, theme: 'system', nickname: '', warnings: 2 },
  ])('reads $stored as theme "$theme" and nickname "$nickname"', async ({ stored, theme, nickname, warnings }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const settings = new SettingStore();
    await settings.getTheme();
    host.storeEntries = stored;
    expect(await settings.getTheme()).toBe(theme);
    expect(await settings.getNickname()).toBe(nickname);
    expect(warn).toHaveBeenCalledTimes(warnings);
  });

  it('stores what it is given, an empty nickname included', async () => {
    const settings = new SettingStore();
    await settings.setNickname('');
    await settings.setTheme('light');
    expect(host.storeEntries).toMatchObject({ nickname: '', theme: 'light' });
  });
});
