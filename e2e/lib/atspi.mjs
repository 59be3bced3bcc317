// The desktop's accessibility bus (at-spi2-core) on the test's private
// session, and the tree a screen reader reads from it, through a small
// pyatspi client.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { waitFor } from './program.mjs';

const run = promisify(execFile);
const treeTool = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../tools/atspi_tree.py');

async function busAnswers() {
  try {
    await run('dbus-send', [
      '--session',
      '--print-reply',
      '--dest=org.a11y.Bus',
      '/org/a11y/bus',
      'org.a11y.Bus.GetAddress',
    ]);
    return true;
  } catch {
    return false;
  }
}

// Starts the accessibility bus launcher as a desktop session does; it owns
// org.a11y.Bus on the session bus, and its own bus activates the registry.
export async function startAccessibilityBus() {
  // No pipes: the bus and the registry it starts inherit them and outlive
  // the launcher for a while, which would hold the test process open.
  const launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], { stdio: 'ignore' });
  await waitFor(busAnswers, { what: 'the accessibility bus' });
  return {
    async stop() {
      if (launcher.exitCode !== null) return;
      launcher.kill();
      await new Promise((r) => launcher.on('exit', r));
    },
  };
}

// The tree of the application whose process is `pid`, from the desktop root:
// { role, name, description, states, attributes?, text?, children? }.
export async function accessibleTree(pid) {
  const { stdout } = await run('/usr/bin/python3', [treeTool, String(pid)], { maxBuffer: 16 << 20, timeout: 60000 });
  return JSON.parse(stdout);
}

// Depth-first, in reading order.
export function* walkTree(node, parents = []) {
  if (!node) return;
  yield [node, parents];
  for (const child of node.children ?? []) yield* walkTree(child, [...parents, node]);
}

// The part of the tree a reader meets in the page: the web document's subtree.
export function pageOf(tree) {
  for (const [node] of walkTree(tree)) if (node.role === 'document web') return node;
  return null;
}

// One line per object, indented by depth, as the closing note shows the tree.
export function formatTree(node, depth = 0) {
  if (!node) return '';
  const states = node.states.filter((s) => ['focusable', 'focused', 'checked', 'expanded', 'modal'].includes(s));
  const bits = [node.role, JSON.stringify(node.name)];
  if (node.description) bits.push(`desc=${JSON.stringify(node.description)}`);
  if (node.text) bits.push(`text=${JSON.stringify(node.text)}`);
  if (states.length) bits.push(`[${states.join(',')}]`);
  for (const [k, v] of Object.entries(node.attributes ?? {})) if (k !== 'tag') bits.push(`${k}=${v}`);
  return [`${'  '.repeat(depth)}${bits.join(' ')}`, ...(node.children ?? []).map((c) => formatTree(c, depth + 1))]
    .filter(Boolean)
    .join('\n');
}
