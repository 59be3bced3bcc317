// The page's side of the host's key-value store service.
import { invoke, listen, type Unlisten } from './bridge';

export interface StoreOptions {
  defaults?: Record<string, unknown>;
  /** true: the host's 100 ms debounce; a number: that many milliseconds; false: off. */
  autoSave?: boolean | number;
  createNew?: boolean;
  overrideDefaults?: boolean;
}

interface ChangePayload {
  path: string;
  resourceId: number;
  key: string;
  value: unknown;
  exists: boolean;
}

interface SaveFailedPayload {
  path: string;
  resourceId: number;
  error: string;
}

const CHANGE_EVENT = 'store://change';
const SAVE_FAILED_EVENT = 'store://save-failed';

/** The operations every kind of store handle offers. */
export interface Store {
  set(key: string, value: unknown): Promise<void>;
  /** The value, or undefined when the key has no entry. */
  get<T>(key: string): Promise<T | undefined>;
  has(key: string): Promise<boolean>;
  delete(key: string): Promise<boolean>;
  clear(): Promise<void>;
  reset(): Promise<void>;
  keys(): Promise<string[]>;
  values<T>(): Promise<T[]>;
  entries<T>(): Promise<Array<[string, T]>>;
  length(): Promise<number>;
  reload(options?: { ignoreDefaults?: boolean }): Promise<void>;
  save(): Promise<void>;
  close(): Promise<void>;
  onKeyChange<T>(key: string, callback: (value: T | undefined) => void): Promise<Unlisten>;
  onChange<T>(callback: (key: string, value: T | undefined) => void): Promise<Unlisten>;
  /** Calls `callback` with the host's reason each time an autosave of this store fails. */
  onSaveFailed(callback: (error: string) => void): Promise<Unlisten>;
}

/** A store open on the host, named by its resource id. */
export class StoreHandle implements Store {
  constructor(readonly rid: number) {}

  static async load(path: string, options?: StoreOptions): Promise<StoreHandle> {
    return new StoreHandle(await invoke<number>('plugin:store|load', { path, options }));
  }

  private call<T>(op: string, args: object = {}): Promise<T> {
    return invoke<T>(`plugin:store|${op}`, { rid: this.rid, ...args });
  }

  async set(key: string, value: unknown): Promise<void> {
    await this.call('set', { key, value });
  }
  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.call<[T, boolean]>('get', { key });
    return exists ? value : undefined;
  }
  has(key: string): Promise<boolean> {
    return this.call('has', { key });
  }
  delete(key: string): Promise<boolean> {
    return this.call('delete', { key });
  }
  async clear(): Promise<void> {
    await this.call('clear');
  }
  async reset(): Promise<void> {
    await this.call('reset');
  }
  keys(): Promise<string[]> {
    return this.call('keys');
  }
  values<T>(): Promise<T[]> {
    return this.call('values');
  }
  entries<T>(): Promise<Array<[string, T]>> {
    return this.call('entries');
  }
  length(): Promise<number> {
    return this.call('length');
  }
  async reload(options?: { ignoreDefaults?: boolean }): Promise<void> {
    await this.call('reload', options ?? {});
  }
  async save(): Promise<void> {
    await this.call('save');
  }
  async close(): Promise<void> {
    await invoke('plugin:resources|close', { rid: this.rid });
  }

  onKeyChange<T>(key: string, callback: (value: T | undefined) => void): Promise<Unlisten> {
    return listen<ChangePayload>(CHANGE_EVENT, (event) => {
      if (event.resourceId === this.rid && event.key === key) callback(event.exists ? (event.value as T) : undefined);
    });
  }
  onChange<T>(callback: (key: string, value: T | undefined) => void): Promise<Unlisten> {
    return listen<ChangePayload>(CHANGE_EVENT, (event) => {
      if (event.resourceId === this.rid) callback(event.key, event.exists ? (event.value as T) : undefined);
    });
  }
  onSaveFailed(callback: (error: string) => void): Promise<Unlisten> {
    return listen<SaveFailedPayload>(SAVE_FAILED_EVENT, (event) => {
      if (event.resourceId === this.rid) callback(event.error);
    });
  }
}

/**
 * A store loaded by its first use. Every later call waits for the same load,
 * so the page sends one load however many callers race for it; a failed load
 * stays failed until the page is loaded again.
 */
export class DeferredStore implements Store {
  private loaded: Promise<StoreHandle> | undefined;

  constructor(
    readonly path: string,
    readonly options?: StoreOptions,
  ) {}

  private store(): Promise<StoreHandle> {
    this.loaded ??= StoreHandle.load(this.path, this.options);
    return this.loaded;
  }

  async init(): Promise<void> {
    await this.store();
  }

  async set(key: string, value: unknown): Promise<void> {
    return (await this.store()).set(key, value);
  }
  async get<T>(key: string): Promise<T | undefined> {
    return (await this.store()).get<T>(key);
  }
  async has(key: string): Promise<boolean> {
    return (await this.store()).has(key);
  }
  async delete(key: string): Promise<boolean> {
    return (await this.store()).delete(key);
  }
  async clear(): Promise<void> {
    return (await this.store()).clear();
  }
  async reset(): Promise<void> {
    return (await this.store()).reset();
  }
  async keys(): Promise<string[]> {
    return (await this.store()).keys();
  }
  async values<T>(): Promise<T[]> {
    return (await this.store()).values<T>();
  }
  async entries<T>(): Promise<Array<[string, T]>> {
    return (await this.store()).entries<T>();
  }
  async length(): Promise<number> {
    return (await this.store()).length();
  }
  async reload(options?: { ignoreDefaults?: boolean }): Promise<void> {
    return (await this.store()).reload(options);
  }
  async save(): Promise<void> {
    return (await this.store()).save();
  }
  /** Does nothing when nothing was ever loaded. */
  async close(): Promise<void> {
    if (this.loaded) await (await this.loaded).close();
  }
  async onKeyChange<T>(key: string, callback: (value: T | undefined) => void): Promise<Unlisten> {
    return (await this.store()).onKeyChange<T>(key, callback);
  }
  async onChange<T>(callback: (key: string, value: T | undefined) => void): Promise<Unlisten> {
    return (await this.store()).onChange<T>(callback);
  }
  async onSaveFailed(callback: (error: string) => void): Promise<Unlisten> {
    return (await this.store()).onSaveFailed(callback);
  }
}
