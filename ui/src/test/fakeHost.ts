import type { NivoIpc, Platform, Unlisten } from '../host/bridge';
import { act } from '@testing-library/react';
import { TIMER_COMPLETED_EVENT, TIMER_UPDATE_EVENT, type TimerV2Snapshot } from '../host/timer';

export interface Call {
  command: string;
  args?: object;
}

interface Pending<T> {
  resolve(value: T): void;
  reject(error: unknown): void;
}

export const IDLE: TimerV2Snapshot = { totalMinutes: 0, remainingSeconds: 0, status: 'idle' };

/**
 * A stand-in for the host's `window.__NIVO_IPC__`: records every command,
 * keeps `snapshot` as the engine would after each accepted timer command, lets a test hold replies and subscriptions back to
 * choose their order, and emits events to the live handlers.
 */
export class FakeHost implements NivoIpc {
  snapshot: TimerV2Snapshot = { ...IDLE };
  /** The entries of the host's one store, as the store service keeps them. */
  storeEntries: Record<string, unknown> = {};
  private storeLoaded = false;
  /** What `get_show_hide_shortcut` answers: the keys the desktop bound, or null. */
  showHideShortcut: string | null = null;
  readonly calls: Call[] = [];
  /** Commands that reject with the given error text. */
  readonly failures = new Map<string, string>();
  /** Events whose subscription rejects with the given error text. */
  readonly listenFailures = new Map<string, string>();

  private readonly handlers = new Map<string, Set<(payload: unknown) => void>>();
  private readonly heldCommands = new Set<string>();
  private readonly pendingReplies = new Map<string, Array<Pending<unknown>>>();
  private holdingListens = false;
  private readonly pendingListens: Array<() => void> = [];

  constructor(public platform: Platform = 'macos') {}

  invoke = (command: string, args?: object): Promise<unknown> => {
    this.calls.push(args === undefined ? { command } : { command, args });
    if (!this.failures.has(command)) this.runCommand(command, args);
    if (this.heldCommands.has(command)) {
      return new Promise((resolve, reject) => {
        const queue = this.pendingReplies.get(command) ?? [];
        queue.push({ resolve, reject });
        this.pendingReplies.set(command, queue);
      });
    }
    const failure = this.failures.get(command);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the host rejects with its error text
    if (failure !== undefined) return Promise.reject(failure);
    if (command.startsWith('plugin:store|')) return Promise.resolve(this.runStoreCommand(command, args));
    return Promise.resolve(this.answer(command));
  };

  listen = (event: string, handler: (payload: unknown) => void): Promise<Unlisten> => {
    const failure = this.listenFailures.get(event);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the host rejects with its error text
    if (failure !== undefined) return Promise.reject(failure);
    return new Promise((resolve) => {
      const subscribe = (): void => {
        const set = this.handlers.get(event) ?? new Set();
        // Wrap so that the same function subscribed twice counts twice.
        const entry = (payload: unknown): void => handler(payload);
        set.add(entry);
        this.handlers.set(event, set);
        resolve(() => set.delete(entry));
      };
      if (this.holdingListens) this.pendingListens.push(subscribe);
      else subscribe();
    });
  };

  /** From now on, replies to `command` wait for `reply` or `refuse`. */
  hold(command: string): void {
    this.heldCommands.add(command);
  }

  /** Answers the oldest held `command` (with the current snapshot or null by default). */
  reply(command: string, value: unknown = this.answer(command)): void {
    this.takePending(command).resolve(value);
  }

  refuse(command: string, error: string): void {
    this.takePending(command).reject(error);
  }

  pending(command: string): number {
    return this.pendingReplies.get(command)?.length ?? 0;
  }

  /** Subscriptions made from now on complete only through `completeListens`. */
  holdListens(): void {
    this.holdingListens = true;
  }

  /** Completes the held subscriptions, newest first, and stops holding. */
  completeListensNewestFirst(): void {
    this.holdingListens = false;
    for (const subscribe of this.pendingListens.splice(0).reverse()) subscribe();
  }

  emit(event: string, payload?: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }

  handlerCount(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }

  commands(name?: string): Call[] {
    return name ? this.calls.filter((call) => call.command === name) : this.calls;
  }

  /** The engine's state change for a command it accepts. */
  private runCommand(command: string, args?: object): void {
    const { totalMinutes, remainingSeconds } = this.snapshot;
    switch (command) {
      case 'start_timer_v2': {
        const minutes = (args as { minutes: number }).minutes;
        this.snapshot = { totalMinutes: minutes, remainingSeconds: minutes * 60, status: 'running' };
        break;
      }
      case 'pause_timer_v2':
        this.snapshot = { totalMinutes, remainingSeconds, status: 'paused' };
        break;
      case 'resume_timer_v2':
        this.snapshot = { totalMinutes, remainingSeconds, status: 'running' };
        break;
      case 'cancel_timer_v2':
        this.snapshot = { ...IDLE };
        break;
    }
  }

  private answer(command: string): unknown {
    if (command === 'get_timer_v2_state') return { ...this.snapshot };
    if (command === 'plugin:store|load') return 1;
    if (command === 'get_show_hide_shortcut') return this.showHideShortcut;
    return null;
  }

  /** The store service's load, get and set, over `storeEntries`. */
  private runStoreCommand(command: string, args?: object): unknown {
    const { key, value, options } = (args ?? {}) as { key?: string; value?: unknown; options?: { defaults?: object } };
    switch (command) {
      case 'plugin:store|load':
        if (!this.storeLoaded) this.storeEntries = { ...options?.defaults, ...this.storeEntries };
        this.storeLoaded = true;
        return 1;
      case 'plugin:store|get':
        return key !== undefined && key in this.storeEntries ? [this.storeEntries[key], true] : [null, false];
      case 'plugin:store|set':
        this.storeEntries[key!] = value;
        return null;
      default:
        return null;
    }
  }

  private takePending(command: string): Pending<unknown> {
    const pending = this.pendingReplies.get(command)?.shift();
    if (!pending) throw new Error(`no held ${command} call to answer`);
    return pending;
  }
}

/** Installs a fresh fake host as `window.__NIVO_IPC__`. */
export function installFakeHost(platform: Platform = 'macos'): FakeHost {
  const host = new FakeHost(platform);
  window.__NIVO_IPC__ = host;
  return host;
}

export function removeFakeHost(): void {
  delete window.__NIVO_IPC__;
}

/** Lets every pending promise callback run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await new Promise<void>((resolve) => setTimeout(resolve, 0));
}

/** The host sends `snapshot` as its update (and its completion, when it is one), and the page settles. */
export async function hostSends(host: FakeHost, snapshot: TimerV2Snapshot): Promise<void> {
  host.snapshot = snapshot;
  await act(async () => {
    host.emit(TIMER_UPDATE_EVENT, snapshot);
    if (snapshot.status === 'completed') host.emit(TIMER_COMPLETED_EVENT, null);
    await settle();
  });
}
