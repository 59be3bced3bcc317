import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, type MockInstance, vi } from 'vitest';
import type { Channel } from '../host/bridge';
import { type FakeHost, installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import { InstallFlow, type RestartHold, statusText } from './installFlow';
import { UpdatePrompt } from './UpdatePrompt';
import { UpdateStatus } from './UpdateStatus';
import { checkUpdate, type DownloadEvent, type UpdateMetadata } from './updater';

const CHECK = 'plugin:updater|check';
const INSTALL = 'plugin:updater|download_and_install';
const RESTART = 'plugin:process|restart';

const release = (rid: number): UpdateMetadata => ({
  rid,
  currentVersion: '0.1.15',
  version: '0.2.0',
  date: null,
  body: 'Fixes',
  rawJson: { version: 'v0.2.0' },
});

let host: FakeHost;
let log: MockInstance<typeof console.log>;
let logError: MockInstance<typeof console.error>;

beforeEach(() => {
  flow = new InstallFlow();
  host = installFakeHost('linux');
  host.hold(CHECK);
  host.hold(INSTALL);
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
  logError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  log.mockRestore();
  logError.mockRestore();
});

async function answerCheck(value: UpdateMetadata | null): Promise<void> {
  await act(async () => {
    host.reply(CHECK, value);
    await settle();
  });
}

let flow: InstallFlow;

/** The prompt and the status line as the page mounts them, sharing one install. */
function Page({ hold = null }: { hold?: RestartHold }) {
  return (
    <>
      <UpdatePrompt flow={flow} />
      <UpdateStatus flow={flow} hold={hold} />
    </>
  );
}

async function mountWithUpdate(hold: RestartHold = null) {
  const view = render(<Page hold={hold} />);
  await answerCheck(release(1));
  return view;
}

/** Clicks "Install Now", answers the second check and returns the download's channel. */
async function installNow(): Promise<(event: DownloadEvent) => void> {
  await userEvent.click(screen.getByRole('button', { name: 'Install Now' }));
  await answerCheck(release(2));
  const call = host.commands(INSTALL).at(-1)!;
  const args = call.args as { rid: number; onEvent: Channel };
  expect(args.rid).toBe(2);
  return (event) => {
    act(() => host.emit(`__channel__:${args.onEvent.id}`, event));
  };
}

async function answerInstall(error?: string): Promise<void> {
  await act(async () => {
    if (error === undefined) host.reply(INSTALL, null);
    else host.refuse(INSTALL, error);
    await settle();
  });
}

const status = () => document.querySelector('.update-status-text')?.textContent;
const buttons = () => [...document.querySelectorAll('.update-status button')].map((b) => b.textContent);

describe('UpdatePrompt', () => {
  it.each([
    ['no newer release', () => answerCheck(null)],
    [
      'a failed check',
      async () => {
        await act(async () => {
          host.refuse(CHECK, 'the platform `linux-x86_64` was not found on the response `platforms` object');
          await settle();
        });
      },
    ],
  ])('shows nothing for %s', async (_, answer) => {
    const { container } = render(<Page />);
    await answer();
    expect(container).toBeEmptyDOMElement();
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('logs a failed check', async () => {
    render(<Page />);
    await act(async () => {
      host.refuse(CHECK, 'Updater does not have any endpoints set.');
      await settle();
    });
    expect(logError).toHaveBeenCalledWith('Failed to check for updates:', 'Updater does not have any endpoints set.');
  });

  it('offers the update with the focus on "Later"', async () => {
    await mountWithUpdate();
    const dialog = screen.getByRole('alertdialog', { name: 'Update Available' });
    expect(dialog).toHaveTextContent('A new version of the app is available. You can update now or later.');
    expect(screen.getByRole('button', { name: 'Later' })).toHaveFocus();
    expect(screen.getByRole('button', { name: 'Later' })).toHaveAttribute('data-variant', 'outline');
    expect(screen.getByRole('button', { name: 'Install Now' })).toHaveAttribute('data-variant', 'default');
  });

  it.each([
    ['"Later"', () => userEvent.click(screen.getByRole('button', { name: 'Later' }))],
    ['Escape', () => userEvent.keyboard('{Escape}')],
  ])('%s closes the dialog and sends nothing more', async (_, close) => {
    await mountWithUpdate();
    await close();
    await act(settle);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(host.calls.map((c) => c.command)).toEqual([CHECK]);
  });

  it('a click outside the card leaves the dialog open', async () => {
    await mountWithUpdate();
    await userEvent.click(document.querySelector('.dialog-overlay')!);
    expect(screen.getByRole('alertdialog')).toBeInTheDocument();
  });

  it('counts the download in KB/MB with a percentage, then restarts', async () => {
    await mountWithUpdate();
    const send = await installNow();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(status()).toBe('Downloading…');
    expect(buttons()).toEqual(['Cancel']);

    const seen: Array<string | undefined> = [];
    send({ event: 'Started', data: { contentLength: 3_400_000 } });
    seen.push(status());
    for (const chunkLength of [1_000_000, 400_000, 2_000_000]) {
      send({ event: 'Progress', data: { chunkLength } });
      seen.push(status());
    }
    send({ event: 'Finished' });
    seen.push(status());
    expect(seen).toEqual([
      'Downloading 0 KB of 3.4 MB (0%)',
      'Downloading 1.0 MB of 3.4 MB (29%)',
      'Downloading 1.4 MB of 3.4 MB (41%)',
      'Downloading 3.4 MB of 3.4 MB (100%)',
      'Installing…',
    ]);
    expect(buttons()).toEqual([]);
    expect(log).toHaveBeenCalledWith('started downloading 3400000 bytes');
    expect(log).toHaveBeenLastCalledWith('downloaded 3400000 from 3400000');

    expect(host.commands(RESTART)).toHaveLength(0);
    await answerInstall();
    expect(status()).toBe('Finished, restarting...');
    expect(host.commands(RESTART)).toHaveLength(1);
  });

  it('without a length says "Downloading…" with the count so far', async () => {
    await mountWithUpdate();
    const send = await installNow();
    send({ event: 'Started', data: { contentLength: null } });
    expect(status()).toBe('Downloading…');
    send({ event: 'Progress', data: { chunkLength: 512_000 } });
    expect(status()).toBe('Downloading… 512 KB');
    expect(log).toHaveBeenCalledWith('started downloading null bytes');
  });

  it.each([
    ['a 404 download', 'Download request failed with status: 404 Not Found', false],
    ['a tampered archive', 'the update signature does not match the downloaded archive', true],
    ['a download that stalls', 'the update archive stopped arriving: fewer than 16 bytes a second for 30 s', false],
  ])('shows %s as a failure with the buttons back, never as a restart', async (_, error, finished) => {
    await mountWithUpdate();
    const send = await installNow();
    send({ event: 'Started', data: { contentLength: 10 } });
    send({ event: 'Progress', data: { chunkLength: 5 } });
    if (finished) send({ event: 'Finished' });
    await answerInstall(error);
    expect(status()).toBe(`Update failed: ${error}`);
    expect(screen.getByRole('alert')).toHaveTextContent(`Update failed: ${error}`);
    expect(buttons()).toEqual(['Later', 'Try again']);
    expect(logError).toHaveBeenCalledWith('Failed to install update:', error);
    expect(host.commands(RESTART)).toHaveLength(0);
  });

  it('"Try again" checks and downloads anew; "Later" puts the failure away', async () => {
    await mountWithUpdate();
    await installNow();
    await answerInstall('Download request failed with status: 404 Not Found');
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(status()).toBe('Downloading…');
    await answerCheck(release(3));
    expect(host.commands(INSTALL).map((c) => (c.args as { rid: number }).rid)).toEqual([2, 3]);
    await answerInstall('Download request failed with status: 404 Not Found');
    await userEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(document.querySelector('.update-status')).toBeNull();
  });

  it('"Cancel" closes the update the host is downloading', async () => {
    await mountWithUpdate();
    const send = await installNow();
    send({ event: 'Started', data: { contentLength: 1000 } });
    await userEvent.click(screen.getByRole('button', { name: 'Cancel download' }));
    expect(host.commands('plugin:resources|close')).toEqual([{ command: 'plugin:resources|close', args: { rid: 2 } }]);
    await answerInstall('the download was cancelled');
    expect(status()).toBe('Update failed: the download was cancelled');
  });

  it.each<[Exclude<RestartHold, null>, string]>([
    ['countdown', 'Update installed; restarting when this countdown ends'],
    ['completion', 'Update installed; restarting when you continue'],
  ])('an install that ends during a %s waits for it to be over', async (hold, text) => {
    const { rerender } = await mountWithUpdate();
    await installNow();
    rerender(<Page hold={hold} />);
    await answerInstall();
    expect(status()).toBe(text);
    expect(host.commands(RESTART)).toHaveLength(0);
    rerender(<Page hold={null} />);
    await act(settle);
    expect(status()).toBe('Finished, restarting...');
    expect(host.commands(RESTART)).toHaveLength(1);
  });

  it('a page frame mounted while an install waits offers nothing again', async () => {
    const { unmount } = await mountWithUpdate('countdown');
    await installNow();
    await answerInstall();
    unmount();
    render(<Page hold="countdown" />);
    await act(settle);
    expect(host.commands(CHECK)).toHaveLength(2);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(status()).toBe('Update installed; restarting when this countdown ends');
  });

  it('stops when the second check finds nothing', async () => {
    await mountWithUpdate();
    await userEvent.click(screen.getByRole('button', { name: 'Install Now' }));
    await answerCheck(null);
    expect(host.commands(INSTALL)).toHaveLength(0);
    expect(status()).toBeUndefined();
  });
});

describe('the status text', () => {
  it('never passes 100 % when more arrives than was announced', () => {
    expect(statusText({ phase: 'downloading', received: 1500, total: 1000 }, null)).toBe(
      'Downloading 2 KB of 1 KB (100%)',
    );
  });
});

describe('checkUpdate', () => {
  it('wraps the metadata as an available update', async () => {
    const found = checkUpdate();
    host.reply(CHECK, release(4));
    await expect(found).resolves.toMatchObject({ ...release(4), available: true });
  });
});
