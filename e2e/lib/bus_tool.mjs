// A test tool that lives on the test's session bus (one of the built tools
// in e2e/tools), asked one command at a time over its stdin and stdout.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { buildDir } from './x11.mjs';

export class BusTool {
  // Resolves once the tool owns its bus name, so a program started after
  // this finds it.
  static async start(tool) {
    const child = spawn(path.join(buildDir, tool), [], { stdio: ['pipe', 'pipe', 'pipe'] });
    const started = new this(tool, child);
    const first = await started.next();
    if (first !== 'ready') throw new Error(`${tool} did not start: ${first} ${started.stderr}`);
    return started;
  }

  constructor(tool, child) {
    this.tool = tool;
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
      for (const waiter of this.waiting.splice(0)) waiter(`error ${tool} exited ${this.stderr}`);
    });
  }

  next() {
    if (this.lines.length) return Promise.resolve(this.lines.shift());
    if (this.child.exitCode !== null) return Promise.resolve(`error ${this.tool} exited ${this.stderr}`);
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  // One command; resolves with the reply's value, rejects on "error ...".
  async ask(command) {
    this.child.stdin.write(`${command}\n`);
    const reply = await this.next();
    if (reply === 'ok') return '';
    if (reply.startsWith('ok ')) return reply.slice(3);
    throw new Error(`${this.tool} ${command}: ${reply}`);
  }

  async stop() {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((r) => this.child.on('exit', r));
    this.child.stdin.end('quit\n');
    await exited;
  }
}
