import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import {
  CALL_TIMEOUT_MS,
  Channel,
  CHANNEL_CALL_TIMEOUT_MS,
  invoke,
  listen,
  NO_HOST_ERROR,
  noReplyText,
  platform,
} from './bridge';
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

describe('a call whose reply never comes', () => {
  afterEach(() => vi.useRealTimers());

  it('rejects with a clear text once the wait is over, and not before', async () => {
    vi.useFakeTimers();
    const host = installFakeHost();
    host.hold('start_timer_v2');
    const outcome = invoke('start_timer_v2', { minutes: 5 }).then(
      () => 'resolved',
      (error: unknown) => error,
    );
    await vi.advanceTimersByTimeAsync(CALL_TIMEOUT_MS - 1);
    host.hold('get_timer_v2_state');
    const answered = invoke('get_timer_v2_state');
    host.reply('get_timer_v2_state');
    await expect(answered).resolves.toBeDefined();
    await vi.advanceTimersByTimeAsync(1);
    await expect(outcome).resolves.toBe(noReplyText('start_timer_v2', CALL_TIMEOUT_MS));
    expect(noReplyText('start_timer_v2', CALL_TIMEOUT_MS)).toBe(
      'No reply from the program to start_timer_v2 within 60 s',
    );
  });

  it('a late reply after the deadline changes nothing, and an answered call never times out', async () => {
    vi.useFakeTimers();
    const host = installFakeHost();
    host.hold('pause_timer_v2');
    const late = invoke('pause_timer_v2');
    const rejected = expect(late).rejects.toBe(noReplyText('pause_timer_v2', CALL_TIMEOUT_MS));
    await vi.advanceTimersByTimeAsync(CALL_TIMEOUT_MS);
    await rejected;
    host.reply('pause_timer_v2', null);

    const quick = invoke('get_timer_v2_state');
    await expect(quick).resolves.toBeDefined();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('with a channel, each message on it starts the wait over', async () => {
    vi.useFakeTimers();
    const host = installFakeHost();
    host.hold('plugin:updater|download_and_install');
    const channel = new Channel();
    let outcome: unknown = 'pending';
    void invoke('plugin:updater|download_and_install', { rid: 1, onEvent: channel }).then(
      () => (outcome = 'resolved'),
      (error: unknown) => (outcome = error),
    );
    for (let i = 0; i < 3; i++) {
      await vi.advanceTimersByTimeAsync(CHANNEL_CALL_TIMEOUT_MS - 1);
      host.emit(`__channel__:${channel.id}`, { event: 'Progress', data: { chunkLength: 1 } });
    }
    expect(outcome).toBe('pending');
    await vi.advanceTimersByTimeAsync(CHANNEL_CALL_TIMEOUT_MS);
    expect(outcome).toBe(noReplyText('plugin:updater|download_and_install', CHANNEL_CALL_TIMEOUT_MS));
  });
});
