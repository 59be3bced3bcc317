import { Channel, invoke } from '../host/bridge';

/** What the host's check answers when it found a newer release. */
export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** A newer release held on the host under `rid`; the page never closes it. */
export class Update implements UpdateMetadata {
  readonly available = true;
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;

  constructor(metadata: UpdateMetadata) {
    this.rid = metadata.rid;
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date;
    this.body = metadata.body;
    this.rawJson = metadata.rawJson;
  }

  /** Downloads, verifies and installs the release; each download event goes to `onEvent`. */
  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    try {
      await invoke<null>('plugin:updater|download_and_install', { rid: this.rid, onEvent: channel });
    } finally {
      channel.close();
    }
  }
}

/** Ends a download under way: the host stops once the update it names is closed. */
export const cancelDownload = (update: Update) => invoke<null>('plugin:resources|close', { rid: update.rid });

/** Asks the host for a newer release; resolves to nothing when there is none. */
export async function checkUpdate(): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>('plugin:updater|check');
  return metadata ? new Update(metadata) : null;
}

export async function isUpdateAvailable(): Promise<boolean> {
  return (await checkUpdate()) !== null;
}

/** Starts the program anew (into the installed update). */
export const restartApp = () => invoke<null>('plugin:process|restart');
