import { formatSize } from '../format';
import { cancelDownload, checkUpdate, restartApp, type Update } from './updater';

export type InstallState =
  | { phase: 'idle' }
  | { phase: 'downloading'; received: number; total: number | null }
  /** Downloaded; the host checks the signature and replaces the bundle. */
  | { phase: 'installing' }
  /** The new version is in place; the restart waits while something holds it. */
  | { phase: 'installed' }
  | { phase: 'restarting' }
  | { phase: 'failed'; reason: string };

const IDLE: InstallState = { phase: 'idle' };

/**
 * One install for the whole page, outliving the screens: the prompt starts
 * it and the status line follows it on every screen. The restart waits
 * while the timer holds it (a countdown running or paused, or its
 * completion screen), so an update never ends the user's countdown; quitting
 * meanwhile simply starts the new version next time.
 */
export class InstallFlow {
  private state: InstallState = IDLE;
  private held = false;
  private update: Update | null = null;
  private readonly watchers = new Set<() => void>();

  getState = (): InstallState => this.state;

  subscribe = (watcher: () => void): (() => void) => {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  };

  /** Whether a new offer makes sense: nothing is under way or waiting. */
  get isIdle(): boolean {
    return this.state.phase === 'idle';
  }

  /** Checks again, then downloads and installs; every failure ends in "failed". */
  start = async (): Promise<void> => {
    if (this.state.phase !== 'idle' && this.state.phase !== 'failed') return;
    this.set({ phase: 'downloading', received: 0, total: null });
    try {
      const update = await checkUpdate();
      if (!update) {
        this.set(IDLE);
        return;
      }
      this.update = update;
      let received = 0;
      let total = 0;
      await update.downloadAndInstall((event) => {
        switch (event.event) {
          case 'Started':
            total = event.data.contentLength ?? 0;
            this.set({ phase: 'downloading', received, total: event.data.contentLength });
            console.log(`started downloading ${String(event.data.contentLength)} bytes`);
            break;
          case 'Progress':
            received += event.data.chunkLength;
            this.set({ phase: 'downloading', received, total: total || null });
            console.log(`downloaded ${received} from ${total}`);
            break;
          case 'Finished':
            this.set({ phase: 'installing' });
            break;
        }
      });
      this.set({ phase: 'installed' });
      this.restartIfFree();
    } catch (error) {
      console.error('Failed to install update:', error);
      this.set({ phase: 'failed', reason: reasonOf(error) });
    } finally {
      this.update = null;
    }
  };

  /** Stops a download under way; it then ends as a failure the user can retry. */
  cancel = (): void => {
    if (this.state.phase !== 'downloading' || !this.update) return;
    cancelDownload(this.update).catch((error: unknown) => console.error('Failed to cancel update:', error));
  };

  /** Puts a failure away ("Later"). */
  dismiss = (): void => {
    if (this.state.phase === 'failed') this.set(IDLE);
  };

  /** While held, an installed update waits; letting go restarts into it. */
  hold = (held: boolean): void => {
    this.held = held;
    this.restartIfFree();
  };

  private restartIfFree(): void {
    if (this.state.phase !== 'installed' || this.held) return;
    this.set({ phase: 'restarting' });
    restartApp().catch((error: unknown) => {
      console.error('Failed to restart:', error);
      this.set({ phase: 'failed', reason: `the update is installed, but the restart failed: ${reasonOf(error)}` });
    });
  }

  private set(state: InstallState): void {
    this.state = state;
    for (const watcher of [...this.watchers]) watcher();
  }
}

function reasonOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The page's one install. */
export const installFlow = new InstallFlow();

/** What holds the restart back, for its wording. */
export type RestartHold = 'countdown' | 'completion' | null;

/** The status line's text for a state. */
export function statusText(state: InstallState, hold: RestartHold): string {
  switch (state.phase) {
    case 'idle':
      return '';
    case 'downloading': {
      const { received, total } = state;
      if (total === null || total <= 0) return received === 0 ? 'Downloading…' : `Downloading… ${formatSize(received)}`;
      const percent = Math.min(100, Math.floor((received / total) * 100));
      return `Downloading ${formatSize(received)} of ${formatSize(total)} (${percent}%)`;
    }
    case 'installing':
      return 'Installing…';
    case 'installed':
      return hold === 'completion'
        ? 'Update installed; restarting when you continue'
        : 'Update installed; restarting when this countdown ends';
    case 'restarting':
      return 'Finished, restarting...';
    case 'failed':
      return `Update failed: ${state.reason}`;
  }
}
