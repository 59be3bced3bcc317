/** A key chord in brackets and the monospace face, e.g. "(⌘ + 1)". */
export function ShortcutLabel({ text }: { text: string }) {
  return <span className="shortcut-label">({text})</span>;
}
