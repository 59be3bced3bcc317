import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, type MockInstance, vi } from 'vitest';
import type { Channel } from '../host/bridge';
import { type FakeHost, installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import { UpdatePrompt } from './UpdatePrompt';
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

async function mountWithUpdate(): Promise<void> {
  render(<UpdatePrompt />);
  await answerCheck(release(1));
}

/** Clicks "Install Now", answers the second check and returns the download's channel. */
async function installNow(): Promise<(event: DownloadEvent) => void> {
  await userEvent.click(screen.getByRole('button', { name: 'Install Now' }));
  await answerCheck(release(2));
  const call = host.commands(INSTALL)[0];
  const args = call.args as { rid: number; onEvent: Channel };
  expect(args.rid).toBe(2);
  return (event) => {
    act(() => host.emit(`__channel__:${args.onEvent.id}`, event));
  };
}

const status = () => document.querySelector('.update-status')?.textContent;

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
    const { container } = render(<UpdatePrompt />);
    await answer();
    expect(container).toBeEmptyDOMElement();
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('logs a failed check', async () => {
    render(<UpdatePrompt />);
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

  it('counts the download up, then restarts', async () => {
    await mountWithUpdate();
    const send = await installNow();
    expect(screen.queryByRole('alertdialog')).toBeNull();

    const seen: Array<string | undefined> = [];
    send({ event: 'Started', data: { contentLength: 600 } });
    seen.push(status());
    for (const chunkLength of [100, 200, 300]) {
      send({ event: 'Progress', data: { chunkLength } });
      seen.push(status());
    }
    send({ event: 'Finished' });
    seen.push(status());
    expect(seen).toEqual([
      'Started',
      'Downloading 0 from 600',
      'Downloading 100 from 600',
      'Downloading 300 from 600',
      'Finished, restarting...',
    ]);
    expect(log).toHaveBeenCalledWith('started downloading 600 bytes');
    expect(log).toHaveBeenLastCalledWith('downloaded 600 from 600');

    expect(host.commands(RESTART)).toHaveLength(0);
    await act(async () => {
      host.reply(INSTALL, null);
      await settle();
    });
    expect(host.commands(RESTART)).toHaveLength(1);
  });

  it('without a length counts from 0', async () => {
    await mountWithUpdate();
    const send = await installNow();
    send({ event: 'Started', data: { contentLength: null } });
    send({ event: 'Progress', data: { chunkLength: 10 } });
    expect(status()).toBe('Downloading 0 from 0');
    send({ event: 'Progress', data: { chunkLength: 5 } });
    expect(status()).toBe('Downloading 10 from 0');
    expect(log).toHaveBeenCalledWith('started downloading null bytes');
  });

  it('a refused install keeps the last status and does not restart', async () => {
    await mountWithUpdate();
    const send = await installNow();
    send({ event: 'Started', data: { contentLength: 1 } });
    send({ event: 'Progress', data: { chunkLength: 1 } });
    send({ event: 'Finished' });
    await act(async () => {
      host.refuse(INSTALL, 'the update signature does not match the downloaded archive');
      await settle();
    });
    expect(status()).toBe('Finished, restarting...');
    expect(logError).toHaveBeenCalledWith(
      'Failed to install update:',
      'the update signature does not match the downloaded archive',
    );
    expect(host.commands(RESTART)).toHaveLength(0);
  });

  it('stops when the second check finds nothing', async () => {
    await mountWithUpdate();
    await userEvent.click(screen.getByRole('button', { name: 'Install Now' }));
    await answerCheck(null);
    expect(host.commands(INSTALL)).toHaveLength(0);
    expect(status()).toBeUndefined();
  });
});

describe('checkUpdate', () => {
  it('wraps the metadata as an available update', async () => {
    const found = checkUpdate();
    host.reply(CHECK, release(4));
    await expect(found).resolves.toMatchObject({ ...release(4), available: true });
  });
});
