// A real X11 window manager on the test's display: openbox, with our own
// configuration (no key or mouse bindings) or with its stock one.
import { execFileSync, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { waitFor } from './program.mjs';

const ownConfig = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/openbox/rc.xml');
export const stockConfig = '/etc/xdg/openbox/rc.xml';

// The window manager's check window while one manages the screen. The
// root's property outlives the manager; the window it names does not.
function managerWindow() {
  try {
    const out = execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' });
    const id = /window id # (0x[0-9a-f]+)/.exec(out)?.[1];
    if (id) execFileSync('xwininfo', ['-id', id], { stdio: 'ignore' });
    return id;
  } catch {
    return undefined;
  }
}

export class Openbox {
  static async start({ config = ownConfig } = {}) {
    const child = spawn('openbox', ['--config-file', config, '--sm-disable'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let log = '';
    child.stdout.on('data', (d) => {
      log += d;
    });
    child.stderr.on('data', (d) => {
      log += d;
    });
    await waitFor(
      () => {
        if (child.exitCode !== null) throw new Error(`openbox ended: ${log}`);
        return managerWindow();
      },
      { what: 'openbox to manage the screen' },
    );
    return new Openbox(child, () => log);
  }

  constructor(child, log) {
    this.child = child;
    this.log = log;
  }

  async stop() {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((r) => this.child.on('exit', r));
    this.child.kill('SIGTERM');
    await exited;
    // The next file's display has no manager again, as it expects.
    await waitFor(() => !managerWindow(), { what: 'openbox to let go of the screen' });
  }
}

// The window the manager says is active (has the focus), as xdotool prints ids.
export function activeWindow() {
  const out = execFileSync('xprop', ['-root', '_NET_ACTIVE_WINDOW'], { encoding: 'utf8' });
  const hex = /window id # (0x[0-9a-f]+)/.exec(out)?.[1];
  return hex ? String(Number.parseInt(hex, 16)) : '';
}

// The managed windows from bottom to top, as xdotool prints ids.
export function stacking() {
  const out = execFileSync('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'], { encoding: 'utf8' });
  return (out.match(/0x[0-9a-f]+/g) ?? []).map((hex) => String(Number.parseInt(hex, 16)));
}

// Whether the server's Num Lock or Caps Lock is on.
export function lockOn(name) {
  const out = execFileSync('xset', ['q'], { encoding: 'utf8' });
  return new RegExp(`${name}:\\s+on`).test(out);
}
