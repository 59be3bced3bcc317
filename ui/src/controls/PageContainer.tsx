import type { ReactNode } from 'react';
import { SaveFailedNotice } from '../settings/SaveFailedNotice';
import { UpdatePrompt } from '../update/UpdatePrompt';
import { ThemeProvider } from '../theme/ThemeProvider';
import { cx } from './cx';

interface PageContainerProps {
  children: ReactNode;
  /** Extra layout for the box, e.g. a column. */
  className?: string;
}

/**
 * The frame of the preset and completion screens. The theme provider wraps
 * everything here and the update prompt will sit above the box, full width;
 * both start anew with every screen that mounts this frame, so each showing
 * reads the stored theme again.
 */
export function PageContainer({ children, className }: PageContainerProps) {
  return (
    <ThemeProvider defaultTheme="system" storageKey="vite-ui-theme">
      <UpdatePrompt />
      <div className={cx('page-container', className)}>{children}</div>
      <SaveFailedNotice />
    </ThemeProvider>
  );
}
