import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Platform } from '../host/bridge';
import { installFakeHost, removeFakeHost } from '../test/fakeHost';
import { documentHasFocus, pressKey } from '../test/keys';
import { countdownProgress } from './CountdownPanel';
import { CountdownScreen, type CountdownScreenProps } from './CountdownScreen';

function renderScreen(overrides: Partial<CountdownScreenProps> = {}, platform: Platform = 'macos') {
  installFakeHost(platform);
  const props: CountdownScreenProps = {
    view: 'focus',
    runningMinutes: 30,
    remainingSeconds: 1800,
    isRunning: true,
    onPause: vi.fn(),
    onResume: vi.fn(),
    onCancel: vi.fn(),
    ...overrides,
  };
  const view = render(<CountdownScreen {...props} />);
  return {
    props,
    rerender: (next: Partial<CountdownScreenProps>) => view.rerender(<CountdownScreen {...props} {...next} />),
  };
}

const indicator = () => screen.getByTestId('progress-indicator').style.transform;

beforeEach(() => documentHasFocus());
afterEach(removeFakeHost);

describe('texts', () => {
  it.each<[CountdownScreenProps['view'], number, number, string, string]>([
    ['focus', 30, 1800, 'Focus - \u{1F3AF} 30 minutes', '30:00'],
    ['focus', 60, 3600, 'Focus - \u{1F9D8} 1 hour', '00:00'],
    ['focus', 60, 3599, 'Focus - \u{1F9D8} 1 hour', '59:59'],
    ['focus', 5, 1, 'Focus - \u{1F634} 5 minutes', '00:01'],
    ['focus', 45, 2700, 'Focus - \u{1F914} 45 minutes', '45:00'],
    ['rest', 5, 300, 'Rest - \u2615\uFE0F 5 minutes', '05:00'],
  ])('%s of %i minutes with %i s left reads "%s" and "%s"', (view, runningMinutes, remainingSeconds, header, clock) => {
    renderScreen({ view, runningMinutes, remainingSeconds });
    expect(screen.getByText(header)).toBeInTheDocument();
    expect(screen.getByRole('timer')).toHaveTextContent(clock);
  });

  it.each<[number, boolean, string]>([
    [750, true, '12 minutes 30 seconds left'],
    [750, false, '12 minutes 30 seconds left, paused'],
    [3600, true, '60 minutes left'],
    [1, true, '1 second left'],
  ])('with %i s left (running %s) the clock is named "%s"', (remainingSeconds, isRunning, name) => {
    renderScreen({ runningMinutes: 60, remainingSeconds, isRunning });
    expect(screen.getByRole('timer')).toHaveAccessibleName(name);
  });

  it.each<[Platform, string, string]>([
    ['linux', 'Pause (Space)', 'Cancel (Ctrl + K)'],
    ['macos', 'Pause (Space)', 'Cancel (⌘ + K)'],
  ])('on %s the icon buttons carry their chords as descriptions, tooltip closed', (platform, pause, cancel) => {
    renderScreen({}, platform);
    expect(screen.getByRole('button', { name: 'Pause' })).toHaveAccessibleDescription(pause);
    expect(screen.getByRole('button', { name: 'Cancel' })).toHaveAccessibleDescription(cancel);
  });

  it('starts with an empty bar and the pause button', () => {
    renderScreen();
    expect(indicator()).toBe('translateX(-100%)');
    expect(screen.getByRole('button', { name: 'Pause' })).toBeInTheDocument();
    expect(screen.getByPlaceholderText('Memo...')).toHaveValue('');
  });

  it.each<[Platform, string]>([
    ['macos', 'Cancel (⌘ + K)'],
    ['linux', 'Cancel (Ctrl + K)'],
  ])('the cancel tooltip on %s reads "%s"', async (platform, text) => {
    renderScreen({}, platform);
    await userEvent.hover(screen.getByRole('button', { name: 'Cancel' }));
    expect(await screen.findByRole('tooltip')).toHaveTextContent(text);
  });

  it('the toggle shows pause or play and its tooltip follows', async () => {
    const { rerender } = renderScreen();
    await userEvent.hover(screen.getByRole('button', { name: 'Pause' }));
    expect(await screen.findByRole('tooltip')).toHaveTextContent('Pause (Space)');
    rerender({ isRunning: false });
    expect(screen.getByRole('button', { name: 'Resume' })).toBeInTheDocument();
    expect(await screen.findByRole('tooltip')).toHaveTextContent('Resume (Space)');
  });
});

describe('progress', () => {
  it.each([
    [300, 5, 0],
    [87, 5, 72],
    [1, 5, 100],
    [0, 5, 100],
    [900, 30, 50],
  ])('%i s left of %i minutes gives %i', (remaining, minutes, value) => {
    expect(countdownProgress(remaining, minutes)).toBe(value);
  });

  it('an idle snapshot (no length) shows an empty bar', () => {
    renderScreen({ runningMinutes: 0, remainingSeconds: 0 });
    expect(indicator()).toBe('translateX(-100%)');
  });

  it('87 s left of a 5-minute rest fills 72 %', () => {
    renderScreen({ view: 'rest', runningMinutes: 5, remainingSeconds: 87 });
    expect(indicator()).toBe('translateX(-28%)');
  });
});

describe('buttons', () => {
  it('toggle pauses while running, resumes while paused, and X cancels', async () => {
    const { props, rerender } = renderScreen();
    await userEvent.click(screen.getByRole('button', { name: 'Pause' }));
    expect(props.onPause).toHaveBeenCalledTimes(1);
    rerender({ isRunning: false });
    await userEvent.click(screen.getByRole('button', { name: 'Resume' }));
    expect(props.onResume).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(props.onCancel).toHaveBeenCalledTimes(1);
  });
});

describe('keys', () => {
  type Outcome = 'pause' | 'resume' | 'cancel' | null;
  it.each<[Platform, boolean, KeyboardEventInit, Outcome]>([
    ['macos', true, { key: ' ', code: 'Space' }, 'pause'],
    ['macos', false, { key: ' ', code: 'Space' }, 'resume'],
    ['macos', true, { key: ' ', code: 'Space', shiftKey: true, ctrlKey: true, altKey: true }, 'pause'],
    ['macos', true, { key: 'Unidentified', code: 'Space' }, 'pause'],
    ['macos', true, { key: 'k', code: 'KeyK', metaKey: true }, 'cancel'],
    ['macos', true, { key: 'K', code: 'KeyK', metaKey: true, shiftKey: true }, 'cancel'],
    ['macos', true, { key: 'k', code: 'KeyK', metaKey: true, ctrlKey: true, altKey: true }, 'cancel'],
    ['macos', true, { key: 'k', code: 'KeyK' }, null],
    ['macos', true, { key: 'k', code: 'KeyK', ctrlKey: true }, null],
    ['macos', true, { key: '.', code: 'Period', metaKey: true }, null],
    ['macos', true, { key: 'Enter', metaKey: true }, null],
    ['linux', true, { key: 'k', code: 'KeyK', ctrlKey: true }, 'cancel'],
    ['linux', true, { key: 'K', code: 'KeyK', ctrlKey: true, shiftKey: true, altKey: true }, 'cancel'],
    ['linux', true, { key: 'k', code: 'KeyK', metaKey: true }, null],
    ['linux', false, { key: ' ', code: 'Space', ctrlKey: true }, 'resume'],
  ])('%s, running %s: %o does %s', (platform, isRunning, init, outcome) => {
    const { props } = renderScreen({ isRunning }, platform);
    const suppressed = pressKey(init);
    expect(props.onPause).toHaveBeenCalledTimes(outcome === 'pause' ? 1 : 0);
    expect(props.onResume).toHaveBeenCalledTimes(outcome === 'resume' ? 1 : 0);
    expect(props.onCancel).toHaveBeenCalledTimes(outcome === 'cancel' ? 1 : 0);
    expect(suppressed).toBe(outcome !== null);
  });

  it('does nothing while the document does not have the focus', () => {
    const { props } = renderScreen();
    documentHasFocus(false);
    expect(pressKey({ key: ' ', code: 'Space' })).toBe(false);
    expect(pressKey({ key: 'k', code: 'KeyK', metaKey: true })).toBe(false);
    expect(props.onPause).not.toHaveBeenCalled();
    expect(props.onCancel).not.toHaveBeenCalled();
  });

  it('leaves Space and the cancel chord to the memo field while it has the focus', async () => {
    const { props } = renderScreen();
    const memo = screen.getByPlaceholderText('Memo...');
    await userEvent.type(memo, 'a b');
    expect(memo).toHaveValue('a b');
    expect(pressKey({ key: 'k', code: 'KeyK', metaKey: true }, memo)).toBe(false);
    expect(props.onPause).not.toHaveBeenCalled();
    expect(props.onCancel).not.toHaveBeenCalled();
  });

  it('leaves keys to an editable element', () => {
    const { props } = renderScreen();
    const editor = document.createElement('div');
    editor.contentEditable = 'true';
    Object.defineProperty(editor, 'isContentEditable', { value: true });
    editor.tabIndex = 0;
    document.body.append(editor);
    editor.focus();
    expect(pressKey({ key: ' ', code: 'Space' }, editor)).toBe(false);
    expect(props.onPause).not.toHaveBeenCalled();
    editor.remove();
  });
});

it('the memo keeps its text across ticks, pause and resume', async () => {
  const { rerender } = renderScreen();
  const memo = screen.getByPlaceholderText('Memo...');
  await userEvent.type(memo, 'write intro');
  rerender({ remainingSeconds: 1799 });
  rerender({ isRunning: false });
  rerender({ isRunning: true, remainingSeconds: 1700 });
  expect(screen.getByPlaceholderText('Memo...')).toHaveValue('write intro');
});
