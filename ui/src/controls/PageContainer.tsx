import type { ReactNode } from 'react';
import { UpdatePrompt } from '../update/UpdatePrompt';
import { cx } from './cx';

interface PageContainerProps {
  children: ReactNode;
  /** Extra layout for the box, e.g. a column. */
  className?: string;
}

/**
 * The frame of the preset and completion screens. The theme provider will wrap
 * everything here and the update prompt will sit above the box, full width;
 * both start anew with every screen that mounts this frame.
 */
export function PageContainer({ children, className }: PageContainerProps) {
  return (
    <>
      <UpdatePrompt />
      <div className={cx('page-container', className)}>{children}</div>
    </>
  );
}
