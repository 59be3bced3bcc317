import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost, settle, type FakeHost } from '../test/fakeHost';
import { ThemeMenu } from './ThemeMenu';
import { ThemeProvider } from './ThemeProvider';
import { useTheme } from './themeContext';

let host: FakeHost;
let systemDark = false;
const root = document.documentElement;

beforeEach(() => {
  host = installFakeHost('linux');
  systemDark = false;
  window.matchMedia = vi.fn((query: string) => ({
    matches: query === '(prefers-color-scheme: dark)' && systemDark,
  })) as unknown as typeof window.matchMedia;
  root.className = '';
  localStorage.clear();
});
afterEach(removeFakeHost);

function ShowTheme() {
  return <span data-testid="theme">{useTheme().theme}</span>;
}

async function renderProvider() {
  render(
    <ThemeProvider>
      <ShowTheme />
      <ThemeMenu />
    </ThemeProvider>,
  );
  await act(settle);
}

describe('ThemeProvider', () => {
  it.each([
    { stored: 'dark', dark: false, classes: 'dark' },
    { stored: 'light', dark: true, classes: 'light' },
    { stored: 'system', dark: true, classes: 'dark' },
    { stored: 'system', dark: false, classes: 'light' },
    { stored: 'blue', dark: true, classes: 'blue' },
    { stored: 'two words', dark: true, classes: '' },
  ])('stored "$stored" with the desktop dark=$dark gives the root "$classes"', async ({ stored, dark, classes }) => {
    host.storeEntries = { theme: stored };
    systemDark = dark;
    await renderProvider();
    expect(root.className).toBe(classes);
  });

  it.each([
    { local: 'dark', classes: 'dark' },
    { local: 'blue', classes: 'light' },
    { local: null, classes: 'light' },
  ])('with the store failing, local storage $local gives "$classes" and one warning', async ({ local, classes }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    if (local) localStorage.setItem('vite-ui-theme', local);
    host.failures.set('plugin:store|get', 'store gone');
    await renderProvider();
    expect(root.className).toBe(classes);
    expect(warn.mock.calls).toEqual([['[ThemeProvider] Failed to read SettingStore', 'store gone']]);
  });

  it('an empty stored theme falls back to local storage', async () => {
    host.storeEntries = { theme: '' };
    localStorage.setItem('vite-ui-theme', 'dark');
    await renderProvider();
    expect(root.className).toBe('dark');
  });

  it('a pick shows at once and is kept even when persisting fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await renderProvider();
    host.failures.set('plugin:store|set', 'disk full');
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Toggle theme' }));
    await user.click(screen.getByRole('menuitem', { name: 'Dark' }));
    await act(settle);
    expect(root.className).toBe('dark');
    expect(screen.getByTestId('theme')).toHaveTextContent('dark');
    expect(warn.mock.calls).toEqual([['[ThemeProvider] Failed to persist SettingStore', 'disk full']]);
    expect(localStorage.length).toBe(0);
  });
});

describe('a screen shown anew', () => {
  it('keeps the look on screen until the stored theme is read: no frame in the desktop look', async () => {
    host.storeEntries = { theme: 'dark' };
    const first = render(<ThemeProvider>{null}</ThemeProvider>);
    await act(settle);
    first.unmount();
    expect(root.className).toBe('dark');

    const seen: string[] = [];
    const observer = new MutationObserver((records) => seen.push(...records.map(() => root.className)));
    observer.observe(root, { attributes: true, attributeFilter: ['class'] });
    render(<ThemeProvider>{null}</ThemeProvider>);
    // The store has not answered yet: the page still shows the dark look.
    expect(root.className).toBe('dark');
    await act(settle);
    observer.disconnect();
    expect(seen.every((cls) => cls === 'dark')).toBe(true);
  });

  it('a first screen with no look yet starts in the desktop look', () => {
    systemDark = true;
    render(<ThemeProvider>{null}</ThemeProvider>);
    expect(root.className).toBe('dark');
  });
});

describe('ThemeMenu', () => {
  it('"System" picked again reads the desktop anew', async () => {
    host.storeEntries = { theme: 'system' };
    await renderProvider();
    expect(root.className).toBe('light');
    systemDark = true;
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Toggle theme' }));
    await user.click(screen.getByRole('menuitem', { name: 'System' }));
    await act(settle);
    expect(root.className).toBe('dark');
  });

  it('lists Light, Dark and System and picks by keys', async () => {
    await renderProvider();
    const user = userEvent.setup();
    const trigger = screen.getByRole('button', { name: 'Toggle theme' });
    trigger.focus();
    await user.keyboard('{Enter}');
    expect(screen.getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Light', 'Dark', 'System']);
    await user.keyboard('{ArrowDown}{Enter}');
    await act(settle);
    expect(host.storeEntries.theme).toBe('dark');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(trigger).toHaveFocus();
  });

  it('Escape closes it without a pick', async () => {
    await renderProvider();
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Toggle theme' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(host.commands('plugin:store|set')).toHaveLength(0);
  });
});

describe('useTheme outside a provider', () => {
  it('reads "system"', () => {
    render(<ShowTheme />);
    expect(screen.getByTestId('theme')).toHaveTextContent('system');
  });
});
