// The program's one line about running without its global hot key.
const NO_HOT_KEY = /^Super\+E will not show or hide nivo-timer: .+ tray icon.+keyboard shortcut settings.*$/gm;

// How many times a program's standard error says so.
export function noHotKeyLines(text) {
  return text.match(NO_HOT_KEY)?.length ?? 0;
}
