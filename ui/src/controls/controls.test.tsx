import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Platform } from '../host/bridge';
import type { ShortcutAction } from '../keys/shortcuts';
import { installFakeHost, removeFakeHost } from '../test/fakeHost';
import { Button, Label, ProgressBar, ShortcutLabel, Tooltip } from '.';

describe('ProgressBar', () => {
  it.each([
    [10, 'translateX(-90%)'],
    [25, 'translateX(-75%)'],
    [100, 'translateX(-0%)'],
    [undefined, 'translateX(-100%)'],
    [0, 'translateX(-100%)'],
    [Number.NaN, 'translateX(-100%)'],
    [150, 'translateX(-0%)'],
    [-20, 'translateX(-100%)'],
  ])('value %s moves the indicator %s', (value, transform) => {
    render(<ProgressBar value={value} />);
    expect(screen.getByTestId('progress-indicator').style.transform).toBe(transform);
  });

  it.each([
    [false, 'progress extra'],
    [true, 'progress progress-rest extra'],
  ])('rest %s: classes "%s", and no inline colour to override them', (rest, classes) => {
    render(<ProgressBar value={50} rest={rest} className="extra" />);
    const bar = screen.getByRole('progressbar', { hidden: true });
    expect(bar).toHaveAttribute('class', classes);
    expect(bar.style.background).toBe('');
    expect(screen.getByTestId('progress-indicator').style.background).toBe('');
  });
});

describe('ShortcutLabel', () => {
  afterEach(removeFakeHost);

  it.each<[Platform | null, ShortcutAction, string]>([
    ['macos', 'preset1', '(⌘ + 1)'],
    ['linux', 'cancel', '(Ctrl + K)'],
    ['macos', 'togglePause', '(Space)'],
    // A page without a host counts as Linux.
    [null, 'continue', '(Ctrl + \u21A9\uFE0E)'],
  ])("on %s brackets %s's chord: %s", (platform, action, text) => {
    if (platform) installFakeHost(platform);
    render(<ShortcutLabel action={action} />);
    expect(screen.getByText(text)).toHaveClass('shortcut-label');
  });
});

it('a double click on a Label does not select text', () => {
  render(<Label>😴 5 minutes</Label>);
  const label = screen.getByText('😴 5 minutes');
  expect(fireEvent.mouseDown(label, { detail: 1 })).toBe(true);
  expect(fireEvent.mouseDown(label, { detail: 2 })).toBe(false);
});

describe('Button', () => {
  it('defaults to the default variant and size, and never submits a form', () => {
    render(<Button>Go</Button>);
    const button = screen.getByRole('button', { name: 'Go' });
    expect(button).toHaveAttribute('type', 'button');
    expect(button).toHaveClass('btn', 'btn-default', 'btn-size-default');
  });

  it('ignores clicks while disabled', async () => {
    const onClick = vi.fn();
    render(
      <Button disabled onClick={onClick}>
        Go
      </Button>,
    );
    await userEvent.click(screen.getByRole('button'));
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe('Tooltip', () => {
  function renderWithTooltip() {
    const onClick = vi.fn();
    render(
      <Tooltip content="Pause (Space)">
        <Button onClick={onClick}>toggle</Button>
      </Tooltip>,
    );
    return { trigger: screen.getByRole('button', { name: 'toggle' }), onClick };
  }

  it('describes its trigger, closed or open, and opens on hover at once', async () => {
    const { trigger } = renderWithTooltip();
    expect(trigger).toHaveAccessibleDescription('Pause (Space)');
    await userEvent.hover(trigger);
    const tooltip = await screen.findByRole('tooltip');
    expect(tooltip).toHaveTextContent('Pause (Space)');
    expect(trigger).toHaveAccessibleDescription('Pause (Space)');
  });

  it('closes on click and stays closed while the pointer stays on the trigger', async () => {
    const { trigger, onClick } = renderWithTooltip();
    const user = userEvent.setup();
    await user.hover(trigger);
    await screen.findByRole('tooltip');
    await user.click(trigger);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
    await user.pointer({ target: trigger, coords: { x: 5, y: 5 } });
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
  });

  it('opens on keyboard focus and closes on Escape', async () => {
    const { trigger } = renderWithTooltip();
    const user = userEvent.setup();
    await user.tab();
    expect(trigger).toHaveFocus();
    await screen.findByRole('tooltip');
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('tooltip')).not.toBeInTheDocument();
  });
});
