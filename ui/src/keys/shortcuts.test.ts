import { describe, expect, it } from 'vitest';
import type { Platform } from '../host/bridge';
import { matchesShortcut, shortcutLabel, spacedChord, type ShortcutAction } from './shortcuts';

describe('labels follow the platform', () => {
  it.each<[ShortcutAction, string, string]>([
    ['preset1', '⌘ + 1', 'Ctrl + 1'],
    ['preset5', '⌘ + 5', 'Ctrl + 5'],
    ['cancel', '⌘ + K', 'Ctrl + K'],
    ['continue', '⌘ + \u21A9\uFE0E', 'Ctrl + \u21A9\uFE0E'],
    ['togglePause', 'Space', 'Space'],
  ])('%s reads "%s" on macOS and "%s" on Linux', (action, macos, linux) => {
    expect(shortcutLabel(action, 'macos')).toBe(macos);
    expect(shortcutLabel(action, 'linux')).toBe(linux);
  });
});

describe('a chord as the desktop names it reads in the page style', () => {
  it.each([
    ['Super+E', 'Super + E'],
    ['Meta+E', 'Meta + E'],
    ['Ctrl+Shift+E', 'Ctrl + Shift + E'],
    ['Ctrl++', 'Ctrl + +'],
    ['Super + E', 'Super + E'],
  ])('%s reads %s', (trigger, label) => {
    expect(spacedChord(trigger)).toBe(label);
  });
});

type Mods = Partial<Pick<KeyboardEvent, 'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey'>>;
const press = (key: string, mods: Mods = {}, code = '') => ({
  key,
  code,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('the command key is Meta on macOS and Control on Linux', () => {
  const cmd = (p: Platform): Mods => (p === 'macos' ? { metaKey: true } : { ctrlKey: true });
  const otherCmd = (p: Platform): Mods => (p === 'macos' ? { ctrlKey: true } : { metaKey: true });

  it.each<Platform>(['macos', 'linux'])('%s: exclusive chords need the other modifiers up', (p) => {
    expect(matchesShortcut('preset3', press('3', cmd(p)), p)).toBe(true);
    expect(matchesShortcut('preset3', press('3', otherCmd(p)), p)).toBe(false);
    expect(matchesShortcut('preset3', press('3', { ...cmd(p), ...otherCmd(p) }), p)).toBe(false);
    expect(matchesShortcut('preset3', press('3', { ...cmd(p), altKey: true }), p)).toBe(false);
    expect(matchesShortcut('continue', press('Enter', { ...cmd(p), shiftKey: true }), p)).toBe(false);
    expect(matchesShortcut('continue', press('Enter', cmd(p)), p)).toBe(true);
  });

  it.each<Platform>(['macos', 'linux'])('%s: cancel ignores the other modifiers', (p) => {
    expect(matchesShortcut('cancel', press('K', { ...cmd(p), shiftKey: true }, 'KeyK'), p)).toBe(true);
    expect(matchesShortcut('cancel', press('k', { ...cmd(p), ...otherCmd(p), altKey: true }), p)).toBe(true);
    // A non-Latin layout still has the K key.
    expect(matchesShortcut('cancel', press('л', cmd(p), 'KeyK'), p)).toBe(true);
    expect(matchesShortcut('cancel', press('k', otherCmd(p), 'KeyK'), p)).toBe(false);
  });

  it('Space needs no modifier and takes any', () => {
    expect(matchesShortcut('togglePause', press(' ', {}, 'Space'), 'linux')).toBe(true);
    expect(matchesShortcut('togglePause', press(' ', { ctrlKey: true, shiftKey: true }), 'macos')).toBe(true);
    expect(matchesShortcut('togglePause', press('Unidentified', {}, 'Space'), 'macos')).toBe(true);
  });
});
