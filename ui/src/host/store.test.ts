import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost, removeFakeHost, settle, type FakeHost } from '../test/fakeHost';
import { DeferredStore, StoreHandle } from './store';

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost('linux');
});
afterEach(() => {
  removeFakeHost();
});

describe('DeferredStore', () => {
  it('sends one load for any number of callers, then each command with the rid', async () => {
    host.hold('plugin:store|load');
    const store = new DeferredStore('setting.json', { autoSave: true, defaults: { theme: 'system' } });
    const answers = Promise.all([store.get('theme'), store.set('nickname', 'Ann'), store.init()]);
    await settle();
    expect(host.commands('plugin:store|load')).toHaveLength(1);
    expect(host.commands('plugin:store|get')).toHaveLength(0);
    host.reply('plugin:store|load', 7);
    await answers;
    await store.has('theme');
    expect(host.commands('plugin:store|load')).toEqual([
      {
        command: 'plugin:store|load',
        args: { path: 'setting.json', options: { autoSave: true, defaults: { theme: 'system' } } },
      },
    ]);
    expect(
      host
        .commands()
        .filter((c) => c.command !== 'plugin:store|load')
        .map((c) => c.args),
    ).toEqual([
      { rid: 7, key: 'theme' },
      { rid: 7, key: 'nickname', value: 'Ann' },
      { rid: 7, key: 'theme' },
    ]);
  });

  it('keeps a failed load: every later call fails the same way without a new load', async () => {
    host.failures.set('plugin:store|load', 'the application data folder is unknown');
    const store = new DeferredStore('setting.json');
    await expect(store.get('theme')).rejects.toBe('the application data folder is unknown');
    host.failures.clear();
    await expect(store.set('theme', 'dark')).rejects.toBe('the application data folder is unknown');
    expect(host.commands('plugin:store|load')).toHaveLength(1);
  });

  it('closes nothing when it was never loaded', async () => {
    await new DeferredStore('setting.json').close();
    expect(host.calls).toEqual([]);
  });
});

describe('StoreHandle', () => {
  it('answers undefined for a key without an entry and the stored null for one with it', async () => {
    const store = new StoreHandle(1);
    host.storeEntries = { cleared: null };
    expect(await store.get('missing')).toBeUndefined();
    expect(await store.get('cleared')).toBeNull();
  });

  it("hears only its own store's changes of the key it listens to", async () => {
    const store = new StoreHandle(3);
    const seen: unknown[] = [];
    const stop = await store.onKeyChange('theme', (value) => seen.push(value));
    const change = (resourceId: number, key: string, value: unknown, exists = true) =>
      host.emit('store://change', { path: '/d/setting.json', resourceId, key, value, exists });
    change(3, 'theme', 'dark');
    change(4, 'theme', 'light');
    change(3, 'nickname', 'Ann');
    change(3, 'theme', null, false);
    stop();
    change(3, 'theme', 'light');
    expect(seen).toEqual(['dark', undefined]);
  });
});
