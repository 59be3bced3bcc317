import { DropdownMenu } from 'radix-ui';
import { Button, MoonIcon, SunIcon } from '../controls';
import { useTheme } from './themeContext';
import './theme-menu.css';

const ITEMS = [
  { label: 'Light', theme: 'light' },
  { label: 'Dark', theme: 'dark' },
  { label: 'System', theme: 'system' },
] as const;

/** The theme button: sun in the light look, moon in the dark, by the root's class. */
export function ThemeMenu() {
  const { setTheme } = useTheme();
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <Button variant="ghost" size="icon" className="theme-toggle">
          <SunIcon className="icon-sized theme-sun" aria-hidden />
          <MoonIcon className="icon-sized theme-moon" aria-hidden />
          <span className="sr-only">Toggle theme</span>
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" sideOffset={4} className="menu-content">
          {ITEMS.map((item) => (
            <DropdownMenu.Item key={item.theme} className="menu-item" onSelect={() => setTheme(item.theme)}>
              {item.label}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
