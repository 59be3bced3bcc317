import { useId, useState, type ReactElement, type ReactNode } from 'react';
import { Tooltip as TooltipPrimitive } from 'radix-ui';

interface TooltipProps {
  /** The control the tooltip belongs to; it must accept a ref and event props. */
  children: ReactElement;
  content: ReactNode;
}

/**
 * Opens at once above its trigger; Radix handles focus, Escape and the grace area.
 * The text describes the trigger also while the tooltip is closed, as a
 * native tooltip does, so a reader finds an icon button's chord at any time;
 * while it is open, Radix points the description at the tooltip itself.
 */
export function Tooltip({ children, content }: TooltipProps) {
  const descriptionId = useId();
  const [open, setOpen] = useState(false);
  return (
    <TooltipPrimitive.Provider delayDuration={0}>
      <TooltipPrimitive.Root open={open} onOpenChange={setOpen}>
        <TooltipPrimitive.Trigger asChild aria-describedby={open ? undefined : descriptionId}>
          {children}
        </TooltipPrimitive.Trigger>
        <span id={descriptionId} hidden>
          {content}
        </span>
        <TooltipPrimitive.Portal>
          <TooltipPrimitive.Content side="top" sideOffset={0} className="tooltip">
            {content}
            <TooltipPrimitive.Arrow width={10} height={10} className="tooltip-arrow" />
          </TooltipPrimitive.Content>
        </TooltipPrimitive.Portal>
      </TooltipPrimitive.Root>
    </TooltipPrimitive.Provider>
  );
}
