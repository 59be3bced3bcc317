// The panel's side of the tray: a StatusNotifierWatcher on the test's
// session bus (the built `sni_watcher` tool), asked one command at a time.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { buildDir } from './x11.mjs';

export class TrayWatcher {
  // Resolves once the watcher owns its bus name, so an item started after
  // this registers with it.
  static async start() {
    const child = spawn(path.join(buildDir, 'sni_watcher'), [], { stdio: ['pipe', 'pipe', 'pipe'] });
    const watcher = new TrayWatcher(child);
    const first = await watcher.next();
    if (first !== 'ready') throw new Error(`sni_watcher did not start: ${first} ${watcher.stderr}`);
    return watcher;
  }

  constructor(child) {
    this.child = child;
    this.stderr = '';
    this.lines = [];
    this.waiting = [];
    child.stderr.on('data', (d) => {
      this.stderr += d;
    });
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const waiter = this.waiting.shift();
      if (waiter) waiter(line);
      else this.lines.push(line);
    });
    child.on('exit', () => {
      for (const waiter of this.waiting.splice(0)) waiter(`error sni_watcher exited ${this.stderr}`);
    });
  }

  next() {
    if (this.lines.length) return Promise.resolve(this.lines.shift());
    if (this.child.exitCode !== null) return Promise.resolve(`error sni_watcher exited ${this.stderr}`);
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  // One command; resolves with the reply's value, rejects on "error ...".
  async ask(command) {
    this.child.stdin.write(`${command}\n`);
    const reply = await this.next();
    if (reply === 'ok') return '';
    if (reply.startsWith('ok ')) return reply.slice(3);
    throw new Error(`sni_watcher ${command}: ${reply}`);
  }

  waitForItem(ms = 15000) {
    return this.ask(`wait-item ${ms}`);
  }
  get(property) {
    return this.ask(`get ${property}`);
  }
  label() {
    return this.get('XAyatanaLabel');
  }
  title() {
    return this.get('Title');
  }
  activate() {
    return this.ask('activate');
  }
  contextMenu() {
    return this.ask('context-menu');
  }

  async stop() {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((r) => this.child.on('exit', r));
    this.child.stdin.end('quit\n');
    await exited;
  }
}
