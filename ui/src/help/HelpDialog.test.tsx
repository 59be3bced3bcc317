import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import type { Platform } from '../host/bridge';
import { installFakeHost, removeFakeHost } from '../test/fakeHost';
import { HelpDialog } from './HelpDialog';

afterEach(removeFakeHost);

async function openHelp(platform: Platform, boundShowHide: string | null = null) {
  installFakeHost(platform).showHideShortcut = boundShowHide;
  const user = userEvent.setup();
  render(<HelpDialog />);
  await user.click(screen.getByRole('button'));
  return { user, dialog: screen.getByRole('dialog', { name: 'Help' }) };
}

describe('HelpDialog', () => {
  it.each<[Platform, string, string[]]>([
    [
      'linux',
      'Super+E',
      ['Show/Hide(Super + E)', 'Start timer(Ctrl + number)', 'Pause/Resume(Space)', 'Cancel(Ctrl + K)'],
    ],
    ['macos', '⌘+E', ['Show/Hide(⌘ + E)', 'Start timer(⌘ + number)', 'Pause/Resume(Space)', 'Cancel(⌘ + K)']],
  ])('lists the four %s shortcuts in order, cancel naming the chord that cancels', async (platform, bound, rows) => {
    const { dialog } = await openHelp(platform, bound);
    await waitFor(() => expect(within(dialog).getByText('Show/Hide').nextElementSibling).toHaveTextContent(/E\)$/));
    const grid = within(dialog).getByText('Keyboard Shortcuts').nextElementSibling!;
    const cells = [...grid.children].map((cell) => cell.textContent);
    expect(
      cells.reduce<string[]>(
        (out, text, i) => (i % 2 ? [...out.slice(0, -1), out.at(-1)! + text] : [...out, text]),
        [],
      ),
    ).toEqual(rows);
  });

  it.each<[string | null, string]>([
    [null, '(not set)'],
    ['Super+E', '(Super + E)'],
    ['Meta+E', '(Meta + E)'],
    ['Ctrl+Alt+T', '(Ctrl + Alt + T)'],
  ])('shows the show/hide keys the desktop bound (%s) as %s', async (bound, shown) => {
    const { dialog } = await openHelp('linux', bound);
    const label = within(dialog).getByText('Show/Hide').nextElementSibling!;
    await waitFor(() => expect(label).toHaveTextContent(shown));
  });

  it('focuses the close button, passing over the contact link', async () => {
    const { dialog } = await openHelp('linux');
    expect(within(dialog).getByRole('button', { name: 'Close' })).toHaveFocus();
    const link = within(dialog).getByRole('link');
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noopener noreferrer');
    expect(link.getAttribute('href')).toMatch(/^https:\/\//);
  });

  it.each(['Escape', 'close button'])('%s closes it and gives focus back to the trigger', async (how) => {
    const { user, dialog } = await openHelp('linux');
    if (how === 'Escape') await user.keyboard('{Escape}');
    else await user.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByRole('button')).toHaveFocus();
  });
});
