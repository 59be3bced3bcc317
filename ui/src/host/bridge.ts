// The page's side of the host bridge. The host injects `window.__NIVO_IPC__`
// at document start; everything else in the page goes through this module.

export type Platform = 'linux' | 'macos';
export type Unlisten = () => void;

export interface NivoIpc {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  platform: Platform;
}

declare global {
  interface Window {
    __NIVO_IPC__?: NivoIpc;
  }
}

export const NO_HOST_ERROR = 'The Nivo host bridge is not available (page opened outside the app)';

/** How long a call may wait for its reply before it fails: far beyond any honest answer. */
export const CALL_TIMEOUT_MS = 60_000;
/**
 * A call that carries a channel (a download) shows it is alive by the
 * channel's messages; the wait starts over with each one and is longer, as
 * the end of an install may wait for the user at the authorisation prompt.
 */
export const CHANNEL_CALL_TIMEOUT_MS = 600_000;

export function noReplyText(command: string, ms: number): string {
  return `No reply from the program to ${command} within ${ms / 1000} s`;
}

function ipc(): NivoIpc | undefined {
  return typeof window === 'undefined' ? undefined : window.__NIVO_IPC__;
}

/** The platform the host reports; a page without a host counts as Linux. */
export function platform(): Platform {
  return ipc()?.platform === 'macos' ? 'macos' : 'linux';
}

/**
 * Sends a named command; rejects with the host's error text. The command
 * leaves at once, so commands reach the host in the order they were called
 * (only a command carrying a channel waits for that channel's subscription).
 */
export function invoke<T = unknown>(command: string, args?: object): Promise<T> {
  const bridge = ipc();
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- a text, like every failure the host sends
  if (!bridge) return Promise.reject(NO_HOST_ERROR);
  const send = (): Promise<T> => bridge.invoke(command, args) as Promise<T>;
  const channels = args ? Object.values(args).filter((value) => value instanceof Channel) : [];
  if (channels.length === 0) {
    try {
      return withDeadline(command, send(), CALL_TIMEOUT_MS, []);
    } catch (error) {
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the host's failure passes on unchanged
      return Promise.reject(error);
    }
  }
  return Promise.all(channels.map((channel: Channel) => channel.ready)).then(() =>
    withDeadline(command, send(), CHANNEL_CALL_TIMEOUT_MS, channels),
  );
}

/** `reply`, or a rejection once `ms` pass with neither it nor a message on one of `channels`. */
function withDeadline<T>(command: string, reply: Promise<T>, ms: number, channels: Channel[]): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const wait = (): void => {
      clearTimeout(timer);
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- a text, like every failure the host sends
      timer = setTimeout(() => reject(noReplyText(command, ms)), ms);
    };
    const stopWatching = channels.map((channel) => channel.watch(wait));
    const settle = (): void => {
      clearTimeout(timer);
      for (const stop of stopWatching) stop();
    };
    wait();
    reply.then(
      (value) => {
        settle();
        resolve(value);
      },
      (error: unknown) => {
        settle();
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the host's failure passes on unchanged
        reject(error);
      },
    );
  });
}

/** Subscribes to a host event; resolves to the function that ends the subscription. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const bridge = ipc();
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- a text, like every other bridge failure
  if (!bridge) throw NO_HOST_ERROR;
  return bridge.listen(event, handler as (payload: unknown) => void);
}

let nextChannelId = 1;

/**
 * A stream of replies from the host for one command (download progress, say).
 * Passed as a command argument it travels as "__CHANNEL__:<id>"; the host then
 * emits each message as the event "__channel__:<id>".
 */
export class Channel<T = unknown> {
  readonly id = nextChannelId++;
  onmessage: (message: T) => void = () => {};
  /** Settles once the page is subscribed, so no early message is lost. */
  readonly ready: Promise<void>;
  private unlisten: Unlisten | undefined;
  private closed = false;
  private readonly watchers = new Set<() => void>();

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.onmessage = onmessage;
    this.ready = listen<T>(`__channel__:${this.id}`, (message) => {
      for (const watcher of this.watchers) watcher();
      this.onmessage(message);
    }).then((stop) => {
      if (this.closed) stop();
      else this.unlisten = stop;
    });
  }

  /** Calls `watcher` on each message, before `onmessage`; returns the function that stops it. */
  watch(watcher: () => void): () => void {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  }

  /** Stops delivering messages. */
  close(): void {
    this.closed = true;
    this.unlisten?.();
    this.unlisten = undefined;
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}
