// The real GlobalShortcuts portal of Debian's packages on the test's private
// bus: xdg-desktop-portal with its KDE back end (Plasma 5.27) and
// kglobalaccel5, the daemon that keeps Plasma's global shortcuts. Nothing is
// D-Bus-activated: the private bus activates no installed service, so each
// one is started here, on purpose.
//
// Headless: the Qt programs draw on the session's own Xvfb (`xcb`). Qt's
// `offscreen` platform would start them as well, but it has no URL opener,
// so a settings page the back end opens would go unseen. kglobalaccel then
// grabs keys on that X server only; the program, on weston, never sees them,
// and a press is what the desktop's own settings page does: invokeShortcut
// on kglobalaccel's D-Bus interface.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor } from './program.mjs';

const PORTAL = '/usr/libexec/xdg-desktop-portal';
const KDE_BACKEND = '/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde';
const KGLOBALACCEL = '/usr/bin/kglobalaccel5';

// Qt's key codes, as kglobalaccel keeps them.
const QT_MODIFIERS = { Meta: 0x10000000, Ctrl: 0x04000000, Alt: 0x08000000, Shift: 0x02000000 };
export function qtKey(chord) {
  return chord.split('+').reduce((code, part) => code + (QT_MODIFIERS[part] ?? part.toUpperCase().charCodeAt(0)), 0);
}

function gdbus(dest, object, method, ...args) {
  return execFileSync(
    'gdbus',
    ['call', '--session', '--dest', dest, '--object-path', object, '--method', method, ...args],
    {
      encoding: 'utf8',
      timeout: 10000,
    },
  ).trim();
}

function busHas(name) {
  try {
    return gdbus('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', name).includes(
      'true',
    );
  } catch {
    return false;
  }
}

export class KdePortal {
  static async start() {
    const home = mkdtempSync(path.join(os.tmpdir(), 'nivo-kde-'));
    const bin = path.join(home, 'bin');
    const opened = path.join(home, 'opened.txt');
    mkdirSync(bin);
    // What the back end runs to open the desktop's shortcut settings; Qt
    // picks xdg-open, and xdg-open on KDE kde-open: each records and opens nothing.
    for (const name of ['xdg-open', 'kde-open', 'kde-open5']) {
      const script = path.join(bin, name);
      writeFileSync(script, `#!/bin/sh\nprintf '%s %s\\n' '${name}' "$*" >> '${opened}'\n`);
      chmodSync(script, 0o755);
    }
    const dirs = {};
    for (const d of ['config', 'data', 'cache']) {
      dirs[d] = path.join(home, d);
      mkdirSync(dirs[d]);
    }
    const env = {
      ...process.env,
      PATH: `${bin}:${process.env.PATH}`,
      XDG_CURRENT_DESKTOP: 'KDE',
      QT_QPA_PLATFORM: 'xcb',
      XDG_CONFIG_HOME: dirs.config,
      XDG_DATA_HOME: dirs.data,
      XDG_CACHE_HOME: dirs.cache,
      WAYLAND_DISPLAY: undefined,
    };
    const portal = new KdePortal(home, opened);
    try {
      // In the order each needs the one before: the back end asks kglobalaccel, the portal the back end.
      await portal.run(KGLOBALACCEL, [], env, 'org.kde.kglobalaccel');
      await portal.run(KDE_BACKEND, [], env, 'org.freedesktop.impl.portal.desktop.kde');
      await portal.run(PORTAL, ['--verbose'], env, 'org.freedesktop.portal.Desktop');
    } catch (error) {
      await portal.stop();
      throw error;
    }
    return portal;
  }

  constructor(home, opened) {
    this.home = home;
    this.openedFile = opened;
    this.children = [];
    this.logs = [];
  }

  async run(program, args, env, name) {
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let log = '';
    child.stdout.on('data', (d) => (log += d));
    child.stderr.on('data', (d) => (log += d));
    this.children.push(child);
    this.logs.push(() => `${path.basename(program)}:\n${log}`);
    await waitFor(
      () => {
        if (child.exitCode !== null) throw new Error(`${program} ended: ${log}`);
        return busHas(name);
      },
      { timeout: 20000, what: `${name} on the bus` },
    );
  }

  log() {
    return this.logs.map((l) => l()).join('\n');
  }

  // What the back end asked to open (settings pages), one line each.
  opened() {
    return existsSync(this.openedFile) ? readFileSync(this.openedFile, 'utf8').split('\n').filter(Boolean) : [];
  }

  // kglobalaccel's components that hold shortcuts, by their unique names.
  components() {
    const reply = gdbus('org.kde.kglobalaccel', '/kglobalaccel', 'org.kde.KGlobalAccel.allComponents');
    return [...reply.matchAll(/'\/component\/([^']+)'/g)].map((m) => m[1]);
  }

  // A component's shortcuts: {id, description, keys (Qt codes), defaults}.
  shortcuts(component) {
    const reply = gdbus(
      'org.kde.kglobalaccel',
      `/component/${component}`,
      'org.kde.kglobalaccel.Component.allShortcutInfos',
    );
    return [
      ...reply.matchAll(/\('([^']*)', '([^']*)', '[^']*', '[^']*', '[^']*', '[^']*', \[([^\]]*)\], \[([^\]]*)\]\)/g),
    ].map((m) => ({
      id: m[1],
      description: m[2],
      keys: m[3] ? m[3].split(', ').map(Number) : [],
      defaults: m[4] ? m[4].split(', ').map(Number) : [],
    }));
  }

  // A press as the desktop delivers it.
  invoke(component, id) {
    gdbus(
      'org.kde.kglobalaccel',
      `/component/${component}`,
      'org.kde.kglobalaccel.Component.invokeShortcut',
      id,
      'default',
    );
  }

  // The user's choice of keys, set as the shortcut settings page sets it.
  setKeys(component, id, description, chord) {
    gdbus(
      'org.kde.kglobalaccel',
      '/kglobalaccel',
      'org.kde.KGlobalAccel.setForeignShortcut',
      `['${component}', '${id}', '${component}', '${description}']`,
      `[${qtKey(chord)}]`,
    );
  }

  async stop() {
    for (const child of this.children.reverse()) {
      if (child.exitCode !== null) continue;
      const exited = new Promise((r) => child.on('exit', r));
      child.kill('SIGTERM');
      await exited;
    }
    rmSync(this.home, { recursive: true, force: true });
  }
}
