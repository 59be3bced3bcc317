import type { ButtonHTMLAttributes } from 'react';
import { cx } from './cx';

export type ButtonVariant = 'default' | 'secondary' | 'outline' | 'ghost';
export type ButtonSize = 'default' | 'sm' | 'icon';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
}

export function Button({ variant = 'default', size = 'default', className, type = 'button', ...props }: ButtonProps) {
  return (
    <button
      type={type}
      data-variant={variant}
      data-size={size}
      className={cx('btn', `btn-${variant}`, `btn-size-${size}`, className)}
      {...props}
    />
  );
}

/** The rest preset's button: a default button in amber with white text. */
export function AmberButton({ className, ...props }: Omit<ButtonProps, 'variant'>) {
  return <Button variant="default" className={cx('btn-amber', className)} {...props} />;
}
