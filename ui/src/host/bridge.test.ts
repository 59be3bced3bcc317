import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import { Channel, invoke, listen, NO_HOST_ERROR, platform } from './bridge';
import { getTimerState, startTimer } from './timer';

afterEach(removeFakeHost);

describe('without a host (page opened in a browser)', () => {
  it('rejects commands and subscriptions with a clear text', async () => {
    await expect(invoke('greet')).rejects.toBe(NO_HOST_ERROR);
    await expect(listen('timer_v2://update', () => {})).rejects.toBe(NO_HOST_ERROR);
  });

  it('counts as Linux', () => {
    expect(platform()).toBe('linux');
  });
});

describe('with a host', () => {
  it.each(['macos', 'linux'] as const)('reports the platform %s', (name) => {
    installFakeHost(name);
    expect(platform()).toBe(name);
  });

  it('sends typed timer commands with their arguments and returns the reply', async () => {
    const host = installFakeHost();
    host.snapshot = { totalMinutes: 15, remainingSeconds: 61, status: 'paused' };
    await startTimer(15, 'rest');
    await expect(getTimerState()).resolves.toEqual(host.snapshot);
    expect(host.calls).toEqual([
      { command: 'start_timer_v2', args: { minutes: 15, mode: 'rest' } },
      { command: 'get_timer_v2_state' },
    ]);
  });

  it('rejects with the host error text', async () => {
    const host = installFakeHost();
    host.failures.set('pause_timer_v2', 'Timer is not running');
    await expect(invoke('pause_timer_v2')).rejects.toBe('Timer is not running');
  });

  it('sends commands in call order, before their replies', () => {
    const host = installFakeHost();
    host.hold('start_timer_v2');
    void invoke('start_timer_v2', { minutes: 5 });
    void invoke('get_timer_v2_state');
    expect(host.calls.map((c) => c.command)).toEqual(['start_timer_v2', 'get_timer_v2_state']);
  });
});

describe('Channel', () => {
  it('travels as its id and receives the messages sent to it', async () => {
    const host = installFakeHost();
    const onmessage = vi.fn();
    const channel = new Channel<{ event: string }>(onmessage);
    const other = new Channel();
    expect(other.id).not.toBe(channel.id);

    await invoke('plugin:updater|download_and_install', { rid: 3, onEvent: channel });
    expect(JSON.parse(JSON.stringify(host.calls[0].args))).toEqual({
      rid: 3,
      onEvent: `__CHANNEL__:${channel.id}`,
    });

    host.emit(`__channel__:${channel.id}`, { event: 'Started' });
    host.emit(`__channel__:${other.id}`, { event: 'Progress' });
    expect(onmessage).toHaveBeenCalledTimes(1);
    expect(onmessage).toHaveBeenCalledWith({ event: 'Started' });

    channel.close();
    host.emit(`__channel__:${channel.id}`, { event: 'Finished' });
    expect(onmessage).toHaveBeenCalledTimes(1);
  });

  it('holds the command back until the channel is subscribed', async () => {
    const host = installFakeHost();
    host.holdListens();
    const channel = new Channel();
    const reply = invoke('plugin:updater|download_and_install', { onEvent: channel });
    await settle();
    expect(host.calls).toHaveLength(0);
    host.completeListensNewestFirst();
    await reply;
    expect(host.calls).toHaveLength(1);
  });

  it('closed before its subscription completes, it never stays subscribed', async () => {
    const host = installFakeHost();
    host.holdListens();
    const channel = new Channel();
    channel.close();
    host.completeListensNewestFirst();
    await channel.ready;
    expect(host.handlerCount(`__channel__:${channel.id}`)).toBe(0);
  });
});
