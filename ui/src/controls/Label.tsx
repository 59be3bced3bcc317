import type { ComponentProps } from 'react';
import { Label as LabelPrimitive } from 'radix-ui';
import { cx } from './cx';

/** A caption; Radix keeps a double click on it from selecting text. */
export function Label({ className, ...props }: ComponentProps<typeof LabelPrimitive.Root>) {
  return <LabelPrimitive.Root className={cx('label', className)} {...props} />;
}
