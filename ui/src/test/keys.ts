import { fireEvent } from '@testing-library/react';
import { vi } from 'vitest';

/** Presses a key on `target` (the body by default); tells whether its normal effect was suppressed. */
export function pressKey(init: KeyboardEventInit, target: Element = document.body): boolean {
  return !fireEvent.keyDown(target, init);
}

/** jsdom reports focus only once an element has it; the window of the app has it. */
export function documentHasFocus(focused = true): void {
  vi.spyOn(document, 'hasFocus').mockReturnValue(focused);
}
