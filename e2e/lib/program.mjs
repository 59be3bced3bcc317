// Starts the real program under WebKitWebDriver, with its own data folders,
// and gives the tests the page's bridge and the window.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Session } from './webdriver.mjs';
import { buildDir, findWindow } from './x11.mjs';

export const artifactsDir = path.resolve(buildDir, '../../e2e/artifacts');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function waitFor(predicate, { timeout = 10000, interval = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      const value = await predicate();
      if (value) return value;
    } catch (err) {
      if (Date.now() > end) throw err;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}
export { waitFor };

export class Program {
  // env: extra environment for the program (NIVO_TICK_MS and the like).
  // prepare(dirs): runs before the program starts, e.g. to write files
  // into its XDG folders. home: an earlier run's `home`, to start again on
  // the same folders. binary: another copy of the program to start.
  // x11: false on a Wayland session, where there is no X window to find.
  static async start({
    env = {},
    prepare,
    home: earlier,
    binary = path.join(buildDir, 'nivo-timer'),
    x11 = true,
  } = {}) {
    const home = earlier ?? mkdtempSync(path.join(os.tmpdir(), 'nivo-e2e-'));
    const dirs = {
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
    };
    for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
    if (prepare) prepare({ home, ...dirs });
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, ...dirs, NO_AT_BRIDGE: '1', ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let log = '';
    driver.stdout.on('data', (d) => {
      log += d;
    });
    driver.stderr.on('data', (d) => {
      log += d;
    });
    const base = `http://127.0.0.1:${port}`;
    await waitFor(() => fetch(`${base}/status`).then((r) => r.ok), { what: 'WebKitWebDriver' });
    const session = await Session.create(base, {
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    });
    const program = new Program(session, driver, home, () => log);
    await waitFor(() => program.execute('return !!document.querySelector("#root > *")'), { what: 'the page' });
    if (x11) program.windowId = await waitFor(() => findWindow(), { what: 'the window' });
    return program;
  }

  constructor(session, driver, home, log) {
    this.session = session;
    this.driver = driver;
    this.home = home;
    this.log = log;
  }

  // The program's process id, and with `comm` (as /proc names it) the id of
  // its child of that name.
  pid(comm) {
    const child = (parent, name) =>
      Number(execFileSync('pgrep', ['-P', String(parent), '-x', name], { encoding: 'utf8' }).split('\n')[0]);
    const own = child(this.driver.pid, 'nivo-timer');
    return comm ? child(own, comm) : own;
  }

  execute(script, ...args) {
    return this.session.execute(script, ...args);
  }

  // Calls a host command through the page's bridge: {ok, value} or {ok: false, error}.
  invoke(command, args) {
    return this.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__NIVO_IPC__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value, json: JSON.stringify(value) }),
         (error) => done({ ok: false, error }));`,
      command,
      args,
    );
  }

  // Starts recording events with these names in the page; read with events().
  async record(...names) {
    await this.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__e2eEvents = window.__e2eEvents || [];
       Promise.all(arguments[0].map((name) => window.__NIVO_IPC__.listen(name,
         (payload) => window.__e2eEvents.push({ name, json: JSON.stringify(payload) })))).then(() => done(true));`,
      names,
    );
  }

  events() {
    return this.execute('return (window.__e2eEvents || []).slice()');
  }

  // A screenshot of the real window as the X server shows it.
  screenshot(name) {
    mkdirSync(artifactsDir, { recursive: true });
    const file = path.join(artifactsDir, `${name}.png`);
    execFileSync('import', ['-window', this.windowId, file]);
    return file;
  }

  async stop() {
    try {
      await this.session.delete();
    } catch {
      // The program may already be gone; the driver is stopped below either way.
    }
    this.driver.kill();
    await new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.on('exit', r)));
  }
}

// Programs a test file starts, so each ends with its test, passed or failed:
// `const { start, stop, stopAll } = trackedPrograms();` and `after(stopAll)`.
export function trackedPrograms() {
  const running = [];
  return {
    async start(options) {
      const program = await Program.start(options);
      running.push(program);
      return program;
    },
    async stop(program) {
      running.splice(running.indexOf(program), 1);
      await program.stop();
    },
    async stopAll() {
      for (const program of running.splice(0)) await program.stop();
    },
  };
}
