// The page's one install (a module of its own) against the screens: its own
// file, so no other test meets the install it leaves behind.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Channel } from '../host/bridge';
import { type FakeHost, hostSends, installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import { documentHasFocus, pressKey } from '../test/keys';
import { TimerApp } from './TimerApp';

const CHECK = 'plugin:updater|check';
const INSTALL = 'plugin:updater|download_and_install';
const RESTART = 'plugin:process|restart';
const release = (rid: number) => ({
  rid,
  currentVersion: '0.1.15',
  version: '0.2.0',
  date: null,
  body: null,
  rawJson: {},
});

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost('linux');
  host.hold(CHECK);
  host.hold(INSTALL);
  documentHasFocus();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

async function hostDoes(step: () => void): Promise<void> {
  await act(async () => {
    step();
    await settle();
  });
}

const status = () => document.querySelector('.update-status-text')?.textContent;

// A whole install and a whole countdown: a generous bound for a loaded machine.
it(
  'an update installed during a focus period restarts only once it is over, on the presets',
  { timeout: 20_000 },
  async () => {
    render(<TimerApp />);
    await hostDoes(() => host.reply(CHECK, release(1)));
    await userEvent.click(screen.getByRole('button', { name: 'Install Now' }));
    await hostDoes(() => host.reply(CHECK, release(2)));
    const channel = (host.commands(INSTALL)[0].args as { onEvent: Channel }).onEvent;
    await hostDoes(() =>
      host.emit(`__channel__:${channel.id}`, { event: 'Started', data: { contentLength: 2_000_000 } }),
    );

    // A countdown starts while the download runs; the progress stays in sight.
    act(() => {
      pressKey({ key: '2', ctrlKey: true });
    });
    expect(screen.getByRole('timer')).toHaveTextContent('15:00');
    await hostDoes(() =>
      host.emit(`__channel__:${channel.id}`, { event: 'Progress', data: { chunkLength: 1_000_000 } }),
    );
    expect(status()).toBe('Downloading 1.0 MB of 2.0 MB (50%)');

    await hostDoes(() => host.reply(INSTALL, null));
    expect(status()).toBe('Update installed; restarting when this countdown ends');
    await hostSends(host, { totalMinutes: 15, remainingSeconds: 0, status: 'completed' });
    expect(screen.getByText('Well done! \u{1F44D}')).toBeInTheDocument();
    expect(status()).toBe('Update installed; restarting when you continue');
    expect(host.commands(CHECK)).toHaveLength(2);
    expect(host.commands(RESTART)).toHaveLength(0);

    await hostDoes(() => {
      pressKey({ key: 'Enter', ctrlKey: true });
    });
    expect(host.commands(RESTART)).toHaveLength(1);
    expect(status()).toBe('Finished, restarting...');
  },
);
