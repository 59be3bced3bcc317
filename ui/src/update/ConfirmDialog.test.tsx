import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { expect, it } from 'vitest';
import { ConfirmDialog } from './ConfirmDialog';

/** The prompt opens by itself, over whatever had the focus. */
function Page() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Elsewhere
      </button>
      <ConfirmDialog open={open} onOpenChange={setOpen} onConfirm={() => {}} />
    </>
  );
}

it.each(['{Escape}', 'Later'])('closed by %s, it gives the focus back to where it was', async (how) => {
  const user = userEvent.setup();
  render(<Page />);
  const before = screen.getByRole('button', { name: 'Elsewhere' });
  await user.click(before);
  expect(screen.getByRole('button', { name: 'Later' })).toHaveFocus();

  // Tab stays in the dialog, between its two buttons.
  await user.tab();
  expect(screen.getByRole('button', { name: 'Install Now' })).toHaveFocus();
  await user.tab();
  expect(screen.getByRole('button', { name: 'Later' })).toHaveFocus();

  if (how === 'Later') await user.click(screen.getByRole('button', { name: 'Later' }));
  else await user.keyboard(how);
  expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
  expect(before).toHaveFocus();
});
