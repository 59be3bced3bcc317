import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Platform } from '../host/bridge';
import { installFakeHost, removeFakeHost } from '../test/fakeHost';
import { documentHasFocus, pressKey } from '../test/keys';
import { CompletionScreen } from './CompletionScreen';

function renderScreen(completedMinutes = 30, totalMinutes = 30, platform: Platform = 'macos') {
  installFakeHost(platform);
  const onClickRest = vi.fn();
  const onClickContinue = vi.fn();
  render(
    <CompletionScreen
      completedMinutes={completedMinutes}
      totalMinutes={totalMinutes}
      onClickRest={onClickRest}
      onClickContinue={onClickContinue}
    />,
  );
  return { onClickRest, onClickContinue };
}

beforeEach(() => documentHasFocus());
afterEach(removeFakeHost);

describe('texts', () => {
  it.each([
    [30, 30, 'Total: 30m (+ 30 minutes)'],
    [30, 35, 'Total: 35m (+ 30 minutes)'],
    [60, 90, 'Total: 2h (+ 60 minutes)'],
    [5, 5, 'Total: 5m (+ 5 minutes)'],
  ])('%i minutes done, %i today: "%s"', (completed, total, line) => {
    renderScreen(completed, total);
    expect(screen.getByText('Well done! \u{1F44D}')).toBeInTheDocument();
    expect(screen.getByText(/^Total:/)).toHaveTextContent(line, { normalizeWhitespace: false });
  });

  it.each<[Platform, string, string]>([
    ['macos', 'Continue (⌘ + \u21A9\uFE0E)', 'Continue: back to presets (⌘ + Enter)'],
    ['linux', 'Continue (Ctrl + \u21A9\uFE0E)', 'Continue: back to presets (Ctrl + Enter)'],
  ])('on %s the buttons read "Take a break" and "%s", the second named "%s"', (platform, text, name) => {
    renderScreen(30, 30, platform);
    const buttons = screen.getAllByRole('button');
    expect(buttons.map((b) => b.textContent)).toEqual(['Take a break', text]);
    expect(buttons[0]).toHaveAccessibleName('Take a break');
    expect(buttons[1]).toHaveAccessibleName(name);
  });
});

it('"Take a break" and "Continue" call their actions', async () => {
  const { onClickRest, onClickContinue } = renderScreen();
  await userEvent.click(screen.getByRole('button', { name: 'Take a break' }));
  expect(onClickRest).toHaveBeenCalledTimes(1);
  await userEvent.click(screen.getByRole('button', { name: /^Continue/ }));
  expect(onClickContinue).toHaveBeenCalledTimes(1);
});

describe('keys', () => {
  it.each<[Platform, KeyboardEventInit, boolean]>([
    ['macos', { key: 'Enter', metaKey: true }, true],
    ['macos', { key: 'Enter', code: 'NumpadEnter', metaKey: true }, true],
    ['macos', { key: 'Enter', metaKey: true, shiftKey: true }, false],
    ['macos', { key: 'Enter', metaKey: true, altKey: true }, false],
    ['macos', { key: 'Enter', ctrlKey: true }, false],
    ['macos', { key: 'Enter' }, false],
    ['macos', { key: 'k', metaKey: true }, false],
    ['linux', { key: 'Enter', ctrlKey: true }, true],
    ['linux', { key: 'Enter', metaKey: true }, false],
    ['linux', { key: 'Enter', ctrlKey: true, shiftKey: true }, false],
  ])('%s %o continues: %s', (platform, init, continues) => {
    const { onClickContinue, onClickRest } = renderScreen(30, 30, platform);
    expect(pressKey(init)).toBe(continues);
    expect(onClickContinue).toHaveBeenCalledTimes(continues ? 1 : 0);
    expect(onClickRest).not.toHaveBeenCalled();
  });

  it('does nothing while the document does not have the focus', () => {
    const { onClickContinue } = renderScreen();
    documentHasFocus(false);
    expect(pressKey({ key: 'Enter', metaKey: true })).toBe(false);
    expect(onClickContinue).not.toHaveBeenCalled();
  });
});
