import type { InputHTMLAttributes } from 'react';
import { cx } from './cx';

export function Input({ className, type = 'text', ...props }: InputHTMLAttributes<HTMLInputElement>) {
  return <input type={type} className={cx('input', className)} {...props} />;
}
