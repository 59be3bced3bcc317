import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost, settle, type FakeHost } from '../test/fakeHost';
import { SettingsDialog } from './SettingsDialog';

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost('linux');
  host.storeEntries = { theme: 'system', nickname: 'Ann' };
  window.matchMedia = vi.fn().mockReturnValue({ matches: false });
});
afterEach(removeFakeHost);

async function openDialog() {
  const user = userEvent.setup();
  render(<SettingsDialog />);
  await settle();
  await user.click(screen.getByRole('button'));
  const dialog = screen.getByRole('dialog', { name: 'Settings' });
  return { user, dialog, field: within(dialog).getByPlaceholderText('Nickname') };
}

function saveButton(dialog: HTMLElement): HTMLElement {
  const buttons = within(dialog).getAllByRole('button');
  // The check-mark button, right after the field.
  return buttons.find((b) => b.previousElementSibling?.tagName === 'INPUT')!;
}

describe('SettingsDialog', () => {
  it('opens with the stored nickname focused and wholly selected', async () => {
    const { field } = await openDialog();
    expect(field).toHaveValue('Ann');
    expect(field).toHaveFocus();
    const input = field as HTMLInputElement;
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 3]);
  });

  it('saves only through the check button, disabling field and button meanwhile', async () => {
    const { user, dialog, field } = await openDialog();
    await user.clear(field);
    await user.type(field, 'Bo{Enter}');
    expect(host.commands('plugin:store|set')).toHaveLength(0);
    host.hold('plugin:store|set');
    await user.click(saveButton(dialog));
    expect(field).toBeDisabled();
    expect(saveButton(dialog)).toBeDisabled();
    host.reply('plugin:store|set');
    await settle();
    expect(field).toBeEnabled();
    expect(host.commands('plugin:store|set').map((c) => c.args)).toEqual([{ rid: 1, key: 'nickname', value: 'Bo' }]);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('gives field and button back after a failed save', async () => {
    const { user, dialog, field } = await openDialog();
    host.failures.set('plugin:store|set', 'cannot create folder /x: Permission denied');
    await user.click(saveButton(dialog));
    await settle();
    expect(field).toBeEnabled();
    expect(saveButton(dialog)).toBeEnabled();
  });

  it('gives the focus back: the menu to the theme button, the dialog to the gear', async () => {
    const { user, dialog } = await openDialog();
    const themeButton = within(dialog).getByRole('button', { name: 'Toggle theme' });
    themeButton.focus();
    await user.keyboard('{Enter}');
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(themeButton).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Settings' })).toHaveFocus();
  });

  it('names its controls, and its trigger is a plain button', async () => {
    const { dialog, field } = await openDialog();
    expect(field).toHaveAccessibleName('User Name');
    expect(saveButton(dialog)).toHaveAccessibleName('Save user name');
    const trigger = screen.getByRole('button', { name: 'Settings', hidden: true });
    expect(trigger).not.toHaveAttribute('aria-haspopup');
    expect(trigger).not.toHaveAttribute('aria-expanded');
  });

  it('keeps an unsaved edit across closing and opening again', async () => {
    const { user, field } = await openDialog();
    await user.clear(field);
    await user.type(field, 'Draft');
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button'));
    expect(screen.getByPlaceholderText('Nickname')).toHaveValue('Draft');
    expect(host.commands('plugin:store|set')).toHaveLength(0);
  });
});
