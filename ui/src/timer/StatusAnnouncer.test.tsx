import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { type FakeHost, hostSends, installFakeHost, removeFakeHost, settle } from '../test/fakeHost';
import { documentHasFocus, pressKey } from '../test/keys';
import { TimerApp } from './TimerApp';

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost('linux');
  documentHasFocus();
});
afterEach(removeFakeHost);

/** Every text put into the status region: each is a new node, which a reader reads once. */
function recordAnnouncements(): () => string[] {
  const region = screen.getByRole('status');
  const said: string[] = [];
  const note = (records: MutationRecord[]) => {
    for (const record of records) for (const node of record.addedNodes) said.push(node.textContent ?? '');
  };
  const observer = new MutationObserver(note);
  observer.observe(region, { childList: true, subtree: true });
  return () => {
    note(observer.takeRecords());
    return said;
  };
}

const press = (init: KeyboardEventInit) =>
  act(() => {
    pressKey(init);
  });

it('announces each status change once, politely, and no tick', async () => {
  render(<TimerApp />);
  await act(settle);
  const region = screen.getByRole('status');
  expect(region).toHaveTextContent('');
  const announced = recordAnnouncements();

  press({ key: '3', ctrlKey: true });
  for (const remainingSeconds of [1800, 1799, 1798]) {
    await hostSends(host, { totalMinutes: 30, remainingSeconds, status: 'running' });
  }
  press({ key: ' ', code: 'Space' });
  await hostSends(host, { totalMinutes: 30, remainingSeconds: 1798, status: 'paused' });
  press({ key: ' ', code: 'Space' });
  await hostSends(host, { totalMinutes: 30, remainingSeconds: 1797, status: 'running' });
  // Both end signals, and the pass after them, which sees "completed" again.
  await hostSends(host, { totalMinutes: 30, remainingSeconds: 0, status: 'completed' });
  await act(settle);
  expect(region).toHaveTextContent('Focus complete: 30 minutes');

  await userEvent.click(screen.getByRole('button', { name: 'Take a break' }));
  await hostSends(host, { totalMinutes: 5, remainingSeconds: 299, status: 'running' });
  press({ key: 'k', ctrlKey: true });
  press({ key: '5', ctrlKey: true });
  await hostSends(host, { totalMinutes: 5, remainingSeconds: 0, status: 'completed' });

  expect(announced()).toEqual([
    'Focus started: 30 minutes',
    'Paused',
    'Resumed',
    'Focus complete: 30 minutes',
    'Break started: 5 minutes',
    'Cancelled',
    'Break started: 5 minutes',
    'Break over',
  ]);
  expect(region).not.toHaveAttribute('aria-live', 'assertive');
});

it("a page loaded mid-countdown announces nothing for the host's snapshots or its end", async () => {
  host.snapshot = { totalMinutes: 30, remainingSeconds: 900, status: 'running' };
  render(<TimerApp />);
  await act(settle);
  const announced = recordAnnouncements();
  await hostSends(host, { totalMinutes: 30, remainingSeconds: 899, status: 'paused' });
  await hostSends(host, { totalMinutes: 30, remainingSeconds: 0, status: 'completed' });
  expect(announced()).toEqual([]);
});
