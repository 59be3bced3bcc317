import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Platform } from '../host/bridge';
import { documentHasFocus, pressKey } from '../test/keys';
import { installFakeHost, removeFakeHost } from '../test/fakeHost';
import { PresetScreen } from './PresetScreen';

function renderScreen(platform: Platform = 'macos', totalMinutes = 0) {
  installFakeHost(platform);
  const onStart = vi.fn();
  render(<PresetScreen totalMinutes={totalMinutes} onStart={onStart} />);
  return onStart;
}

beforeEach(() => documentHasFocus());
afterEach(removeFakeHost);

describe('texts', () => {
  it.each([
    [0, "Today's Activity - 0s"],
    [60, "Today's Activity - 1 hour"],
    [90, "Today's Activity - 2 hours"],
  ])('a total of %i minutes reads "%s"', (minutes, text) => {
    renderScreen('macos', minutes);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it.each<[Platform, string]>([
    ['macos', '⌘'],
    ['linux', 'Ctrl'],
  ])('lists the five presets with their %s shortcuts', (platform, command) => {
    renderScreen(platform);
    const rows = screen.getAllByRole('listitem');
    expect(rows.map((row) => row.textContent)).toEqual([
      `\u{1F634} 5 minutes(${command} + 1)`,
      `\u{1F680} 15 minutes(${command} + 2)`,
      `\u{1F3AF} 30 minutes(${command} + 3)`,
      `\u{1F9D8} 60 minutes(${command} + 4)`,
      `\u2615\uFE0F Take 5 minutes break(${command} + 5)`,
    ]);
    const bars = screen.getAllByRole('progressbar', { hidden: true }).map((bar) => bar.getAttribute('aria-valuenow'));
    expect(bars).toEqual(['10', '25', '50', '100', '10']);
  });

  it.each<[Platform, string]>([
    ['macos', '⌘'],
    ['linux', 'Ctrl'],
  ])('names each button by what it starts, then its %s chord', (platform, command) => {
    renderScreen(platform);
    const buttons = within(screen.getByRole('list')).getAllByRole('button');
    const names = [
      `Start 5 minutes of focus (${command} + 1)`,
      `Start 15 minutes of focus (${command} + 2)`,
      `Start 30 minutes of focus (${command} + 3)`,
      `Start 60 minutes of focus (${command} + 4)`,
      `Take a 5-minute break (${command} + 5)`,
    ];
    expect(buttons).toHaveLength(names.length);
    names.forEach((name, i) => expect(buttons[i]).toHaveAccessibleName(name));
  });
});

it.each([
  [0, 5, 'focus'],
  [3, 60, 'focus'],
  [4, 5, 'rest'],
])('the button of row %i starts %i minutes of %s', async (row, minutes, mode) => {
  const onStart = renderScreen();
  // The preset buttons, past the header bar's help and settings buttons.
  await userEvent.click(within(screen.getByRole('list')).getAllByRole('button')[row]);
  expect(onStart.mock.calls).toEqual([[minutes, mode]]);
});

describe('keys', () => {
  it.each<[Platform, KeyboardEventInit, [number, string] | null]>([
    ['macos', { key: '1', metaKey: true }, [5, 'focus']],
    ['macos', { key: '2', metaKey: true }, [15, 'focus']],
    ['macos', { key: '3', metaKey: true }, [30, 'focus']],
    ['macos', { key: '4', metaKey: true }, [60, 'focus']],
    ['macos', { key: '5', metaKey: true }, [5, 'rest']],
    ['macos', { key: '2', code: 'Numpad2', metaKey: true }, [15, 'focus']],
    ['macos', { key: '!', code: 'Digit1', metaKey: true, shiftKey: true }, null],
    ['macos', { key: '1', metaKey: true, shiftKey: true }, null],
    ['macos', { key: '1', ctrlKey: true }, null],
    ['macos', { key: '1', altKey: true }, null],
    ['macos', { key: '1', metaKey: true, altKey: true }, null],
    ['macos', { key: '1' }, null],
    ['macos', { key: '6', metaKey: true }, null],
    ['macos', { key: '0', metaKey: true }, null],
    ['macos', { key: 'a', metaKey: true }, null],
    ['linux', { key: '1', ctrlKey: true }, [5, 'focus']],
    ['linux', { key: '5', ctrlKey: true }, [5, 'rest']],
    ['linux', { key: '1', metaKey: true }, null],
    ['linux', { key: '1', ctrlKey: true, metaKey: true }, null],
    ['linux', { key: '1', ctrlKey: true, altKey: true }, null],
    ['linux', { key: '1', ctrlKey: true, shiftKey: true }, null],
    ['linux', { key: '6', ctrlKey: true }, null],
  ])('%s %o starts %o', (platform, init, expected) => {
    const onStart = renderScreen(platform);
    const suppressed = pressKey(init);
    expect(onStart.mock.calls).toEqual(expected ? [expected] : []);
    expect(suppressed).toBe(expected !== null);
  });

  it('does nothing while the document does not have the focus', () => {
    const onStart = renderScreen();
    documentHasFocus(false);
    expect(pressKey({ key: '1', metaKey: true })).toBe(false);
    expect(onStart).not.toHaveBeenCalled();
  });

  it('works whatever has the focus inside the page', () => {
    const onStart = renderScreen();
    const field = document.createElement('input');
    document.body.append(field);
    field.focus();
    pressKey({ key: '2', metaKey: true }, field);
    expect(onStart).toHaveBeenCalledWith(15, 'focus');
    field.remove();
  });

  it('stops listening when the screen goes', () => {
    installFakeHost();
    const onStart = vi.fn();
    const { unmount } = render(<PresetScreen totalMinutes={0} onStart={onStart} />);
    unmount();
    expect(pressKey({ key: '1', metaKey: true })).toBe(false);
    expect(onStart).not.toHaveBeenCalled();
  });
});
