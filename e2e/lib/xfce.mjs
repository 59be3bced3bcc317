// A real Xfce desktop on the test's display: its settings daemon (xfconfd)
// with a panel configuration of our own, its window manager (xfwm4), and
// its panel, whose status tray is the StatusNotifierItem host that draws a
// tray item's icon and menu. Debian packages them all; the private test bus
// activates nothing, so each is started here on purpose.
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from './program.mjs';

const panelConfig = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/xfce/xfce4-panel.xml');

// xfconfd lives in the architecture's library folder.
function xfconfd() {
  for (const dir of readdirSync('/usr/lib')) {
    const file = path.join('/usr/lib', dir, 'xfce4/xfconf/xfconfd');
    if (existsSync(file)) return file;
  }
  throw new Error('xfconfd is not installed');
}

function owned(name) {
  try {
    const out = execFileSync(
      'dbus-send',
      [
        '--session',
        '--print-reply',
        '--dest=org.freedesktop.DBus',
        '/org/freedesktop/DBus',
        'org.freedesktop.DBus.NameHasOwner',
        `string:${name}`,
      ],
      { encoding: 'utf8' },
    );
    return /boolean true/.test(out);
  } catch {
    return false;
  }
}

function managed() {
  try {
    const out = execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' });
    const id = /window id # (0x[0-9a-f]+)/.exec(out)?.[1];
    if (!id) return false;
    execFileSync('xwininfo', ['-id', id], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

export class Xfce {
  static async start() {
    const home = mkdtempSync(path.join(os.tmpdir(), 'nivo-e2e-xfce-'));
    const channels = path.join(home, 'config/xfce4/xfconf/xfce-perchannel-xml');
    mkdirSync(channels, { recursive: true });
    copyFileSync(panelConfig, path.join(channels, 'xfce4-panel.xml'));
    const env = {
      ...process.env,
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_DATA_HOME: path.join(home, 'data'),
      NO_AT_BRIDGE: '1',
    };
    const xfce = new Xfce();
    const start = (cmd, args) => {
      const child = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
      child.stdout.on('data', (d) => (xfce.log += d));
      child.stderr.on('data', (d) => (xfce.log += d));
      xfce.children.push(child);
      return child;
    };
    try {
      start(xfconfd(), []);
      await waitFor(() => owned('org.xfce.Xfconf'), { what: 'xfconfd' });
      start('xfwm4', ['--compositor=off']);
      await waitFor(managed, { what: 'xfwm4 to manage the screen' });
      start('xfce4-panel', ['--disable-wm-check']);
      await waitFor(() => owned('org.kde.StatusNotifierWatcher'), { timeout: 20000, what: "the panel's status tray" });
    } catch (err) {
      await xfce.stop();
      throw new Error(`${err.message}\n${xfce.log}`, { cause: err });
    }
    return xfce;
  }

  // Where to click the tray icon once the panel has it: the fixture's panel
  // lies along the top of the screen, 32 pixels high, and holds only the
  // status tray, whose first icon is ours.
  trayIcon() {
    const out = execFileSync(
      'dbus-send',
      [
        '--session',
        '--print-reply',
        '--dest=org.kde.StatusNotifierWatcher',
        '/StatusNotifierWatcher',
        'org.freedesktop.DBus.Properties.Get',
        'string:org.kde.StatusNotifierWatcher',
        'string:RegisteredStatusNotifierItems',
      ],
      { encoding: 'utf8' },
    );
    return /StatusNotifierItem/.test(out) ? { x: 12, y: 16 } : null;
  }

  constructor() {
    this.children = [];
    this.log = '';
  }

  // The panel first (its status tray runs in a child of its own), then the
  // window manager and the settings daemon; the next file's display and bus
  // have none of them again.
  async stop() {
    for (const child of [...this.children].reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      const exited = new Promise((r) => child.on('exit', r));
      child.kill('SIGTERM');
      await exited;
    }
    await waitFor(() => !owned('org.kde.StatusNotifierWatcher'), { what: "the panel's status tray to go" });
    await waitFor(() => !managed(), { what: 'xfwm4 to let go of the screen' });
  }
}
