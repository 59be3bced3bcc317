import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost, settle, type FakeHost } from '../test/fakeHost';
import { SAVE_FAILED_SHOWN_MS, SAVE_FAILED_TEXT, SaveFailedNotice } from './SaveFailedNotice';

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost('linux');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeHost();
});

const failed = (resourceId: number) =>
  act(() =>
    host.emit('store://save-failed', {
      path: '/d/setting.json',
      resourceId,
      error: 'cannot replace /d/setting.json: Is a directory',
    }),
  );

describe('SaveFailedNotice', () => {
  it('shows a short line for a failed autosave of the settings, once, then goes', async () => {
    render(<SaveFailedNotice />);
    await settle();
    vi.useFakeTimers();
    expect(screen.queryByRole('status')).toBeNull();

    failed(2); // another store's failure is not the settings'
    expect(screen.queryByRole('status')).toBeNull();

    failed(1);
    expect(screen.getByRole('status')).toHaveTextContent(SAVE_FAILED_TEXT);
    expect(console.error).toHaveBeenCalledWith(
      'Failed to save settings:',
      'cannot replace /d/setting.json: Is a directory',
    );
    act(() => {
      vi.advanceTimersByTime(SAVE_FAILED_SHOWN_MS - 1);
    });
    expect(screen.getByRole('status')).toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.queryByRole('status')).toBeNull();

    // The next change's failure shows it again, for its full time.
    failed(1);
    act(() => {
      vi.advanceTimersByTime(SAVE_FAILED_SHOWN_MS / 2);
    });
    failed(1);
    act(() => {
      vi.advanceTimersByTime(SAVE_FAILED_SHOWN_MS - 1);
    });
    expect(screen.getAllByRole('status')).toHaveLength(1);
  });

  it('stops listening when it goes', async () => {
    const { unmount } = render(<SaveFailedNotice />);
    await settle();
    expect(host.handlerCount('store://save-failed')).toBe(1);
    unmount();
    expect(host.handlerCount('store://save-failed')).toBe(0);
  });
});
