import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { TIMER_COMPLETED_EVENT, TIMER_UPDATE_EVENT } from '../host/timer';
import { type FakeHost, hostSends, installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import { documentHasFocus, pressKey } from '../test/keys';
import { TimerApp } from './TimerApp';

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost('linux');
  documentHasFocus();
});
afterEach(removeFakeHost);

it('runs a focus period, a break and back to the presets', async () => {
  render(<TimerApp />);
  await act(settle);
  expect(screen.getByText("Today's Activity - 0s")).toBeInTheDocument();

  act(() => {
    pressKey({ key: '3', ctrlKey: true });
  });
  expect(screen.getByText('Focus - \u{1F3AF} 30 minutes')).toBeInTheDocument();
  expect(screen.getByRole('timer')).toHaveTextContent('30:00');
  expect(host.commands('start_timer_v2')[0].args).toEqual({ minutes: 30, mode: 'focus' });
  await userEvent.type(screen.getByPlaceholderText('Memo...'), 'draft');

  await hostSends(host, { totalMinutes: 30, remainingSeconds: 1799, status: 'running' });
  expect(screen.getByRole('timer')).toHaveTextContent('29:59');
  await hostSends(host, { totalMinutes: 30, remainingSeconds: 0, status: 'completed' });

  expect(screen.getByText('Well done! \u{1F44D}')).toBeInTheDocument();
  expect(screen.getByText(/^Total:/)).toHaveTextContent('Total: 30m (+ 30 minutes)');
  expect(host.commands('show_window').length).toBeGreaterThanOrEqual(2);

  await userEvent.click(screen.getByRole('button', { name: 'Take a break' }));
  expect(screen.getByText('Rest - \u2615\uFE0F 5 minutes')).toBeInTheDocument();
  expect(screen.getByRole('timer')).toHaveTextContent('05:00');
  expect(screen.getByPlaceholderText('Memo...')).toHaveValue('');

  await hostSends(host, { totalMinutes: 5, remainingSeconds: 0, status: 'completed' });
  expect(screen.getByText("Today's Activity - 30 minutes")).toBeInTheDocument();
});

it('Space pauses and resumes through the host; Ctrl + K cancels', async () => {
  render(<TimerApp />);
  await act(settle);
  await userEvent.click(within(screen.getByRole('list')).getAllByRole('button')[0]);
  expect(screen.getByRole('button', { name: 'Pause' })).toBeInTheDocument();

  act(() => {
    pressKey({ key: ' ', code: 'Space' });
  });
  expect(screen.getByRole('button', { name: 'Resume' })).toBeInTheDocument();
  act(() => {
    pressKey({ key: ' ', code: 'Space' });
  });
  expect(screen.getByRole('button', { name: 'Pause' })).toBeInTheDocument();

  act(() => {
    pressKey({ key: 'k', code: 'KeyK', ctrlKey: true });
  });
  await act(settle);
  expect(screen.getByText("Today's Activity - 0s")).toBeInTheDocument();
  expect(host.calls.map((c) => c.command).filter((c) => c.endsWith('_v2') && !c.startsWith('get'))).toEqual([
    'start_timer_v2',
    'pause_timer_v2',
    'resume_timer_v2',
    'cancel_timer_v2',
  ]);
});

it('logs a failed start and keeps the countdown screen', async () => {
  const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  host.failures.set('start_timer_v2', 'boom');
  render(<TimerApp />);
  await act(settle);
  act(() => {
    pressKey({ key: '1', ctrlKey: true });
  });
  await act(settle);
  expect(consoleError).toHaveBeenCalledWith('Failed to start timer:', 'boom');
  // The screen stays and shows what the idle host reports, until the user cancels.
  expect(screen.getByRole('timer')).toHaveTextContent('00:00');
  expect(screen.getByRole('button', { name: 'Resume' })).toBeInTheDocument();
});

it('unmounting drops the subscriptions', async () => {
  const { unmount } = render(<TimerApp />);
  await act(settle);
  expect(host.handlerCount(TIMER_UPDATE_EVENT)).toBe(1);
  unmount();
  expect(host.handlerCount(TIMER_UPDATE_EVENT)).toBe(0);
  expect(host.handlerCount(TIMER_COMPLETED_EVENT)).toBe(0);
});
