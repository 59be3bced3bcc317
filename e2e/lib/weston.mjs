// A Wayland session with no X server in it: weston on its headless back end,
// on a socket and runtime folder of its own. With `x11`, weston draws into a
// window of the test's X display instead, which then carries real keys
// (xdotool) to the program; the program still sees only Wayland.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, renameSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor } from './program.mjs';

export class Weston {
  static async start({ x11 = false } = {}) {
    // Wayland sockets live in the runtime folder, which must be the user's alone.
    const runtime = mkdtempSync(path.join(os.tmpdir(), 'nivo-wl-'));
    const socket = 'wayland-nivo';
    const child = spawn(
      'weston',
      [
        x11 ? '--backend=x11-backend.so' : '--backend=headless-backend.so',
        '--use-pixman',
        `--socket=${socket}`,
        '--width=1280',
        '--height=1024',
        '--idle-time=0',
        '--no-config',
        '--debug',
      ],
      {
        env: {
          ...process.env,
          XDG_RUNTIME_DIR: runtime,
          DISPLAY: x11 ? process.env.DISPLAY : undefined,
          WAYLAND_DISPLAY: undefined,
        },
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    );
    let log = '';
    child.stdout.on('data', (d) => {
      log += d;
    });
    child.stderr.on('data', (d) => {
      log += d;
    });
    const weston = new Weston(child, runtime, socket, () => log);
    await waitFor(
      () => {
        if (child.exitCode !== null) throw new Error(`weston ended: ${log}`);
        return existsSync(path.join(runtime, socket));
      },
      { what: 'weston' },
    );
    return weston;
  }

  constructor(child, runtime, socket, log) {
    this.child = child;
    this.runtime = runtime;
    this.socket = socket;
    this.log = log;
  }

  // What a program needs to run in this session, and nothing of X11: GTK
  // then has only Wayland to choose.
  get env() {
    return {
      WAYLAND_DISPLAY: this.socket,
      XDG_RUNTIME_DIR: this.runtime,
      DISPLAY: undefined,
      XDG_SESSION_TYPE: 'wayland',
    };
  }

  // Real keys into the session (x11 only): weston passes them on to the
  // window it has focused.
  key(chord) {
    const id = /x11 output \d+x\d+, window id (\d+)/.exec(this.log())?.[1];
    if (!id) throw new Error(`weston has no X window: ${this.log()}`);
    execFileSync('xdotool', ['windowfocus', '--sync', id]);
    execFileSync('xdotool', ['key', chord]);
  }

  // The whole output as the compositor shows it, title bars and all
  // (weston's screenshooter, which --debug offers to clients).
  screenshot(file) {
    const dir = mkdtempSync(path.join(os.tmpdir(), 'nivo-wl-shot-'));
    execFileSync('weston-screenshooter', [], { cwd: dir, env: { ...process.env, ...this.env }, stdio: 'ignore' });
    const [shot] = readdirSync(dir);
    renameSync(path.join(dir, shot), file);
    rmSync(dir, { recursive: true, force: true });
    return file;
  }

  async stop() {
    if (this.child.exitCode === null) {
      const exited = new Promise((r) => this.child.on('exit', r));
      this.child.kill('SIGTERM');
      await exited;
    }
    rmSync(this.runtime, { recursive: true, force: true });
  }
}
