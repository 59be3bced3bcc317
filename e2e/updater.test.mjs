// Self-update against a real HTTPS release server on 127.0.0.1: the prompt,
// the status line, the signature check, the bundle on disk, the restart that
// waits for a countdown, and the limits that end a hostile download.
// The test build carries the fixture key and this server's address as its
// updater settings, and trusts the server's certificate through
// NIVO_UPDATER_CA_FILE (honoured only in test builds).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  appendFileSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { artifactsDir, Program, waitFor } from './lib/program.mjs';
import { buildDir } from './lib/x11.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const fixtures = path.join(here, 'fixtures/updater');
export const RELEASE_PORT = 48931;

function run(cmd, args, options = {}) {
  return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...options });
}

// A bundle folder holding the test build's program and a marker file.
function makeBundle(dir, marker) {
  mkdirSync(path.join(dir, 'bin'), { recursive: true });
  mkdirSync(path.join(dir, 'share/nivo-timer'), { recursive: true });
  copyFileSync(path.join(buildDir, 'nivo-timer'), path.join(dir, 'bin/nivo-timer'));
  run('chmod', ['755', path.join(dir, 'bin/nivo-timer')]);
  writeFileSync(path.join(dir, 'share/nivo-timer/release'), marker);
}

// The release server. What it answers can change between tests: `manifest`
// is "good" (as published) or "huge" (100 MB that never parses); `archive`
// picks how the archive is sent.
const ARCHIVE_MODES = {
  // In pieces with its length, over about `seconds`.
  pieces: (res, archive, seconds = 0.1) => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': archive.length });
    const count = Math.max(3, Math.round(seconds * 5));
    const size = Math.ceil(archive.length / count);
    let k = 0;
    const next = () => {
      if (res.destroyed) return;
      const piece = archive.subarray(k * size, (k + 1) * size);
      k += 1;
      if (k >= count) res.end(piece);
      else {
        res.write(piece);
        setTimeout(next, (seconds * 1000) / count);
      }
    };
    next();
  },
  slow: (res, archive) => ARCHIVE_MODES.pieces(res, archive, 6),
  missing: (res) => res.writeHead(404).end(),
  tampered: (res, archive) => {
    const copy = Buffer.from(archive);
    copy[copy.length >> 1] ^= 1;
    res.writeHead(200, { 'Content-Length': copy.length }).end(copy);
  },
  // No length and no end: as fast as the client reads.
  endless: (res) => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    const block = Buffer.alloc(1 << 16, 0x61);
    const pump = () => {
      while (!res.destroyed && res.write(block));
      if (!res.destroyed) res.once('drain', pump);
    };
    pump();
  },
  // Announces 300 MiB, sends a little and then nothing.
  overlength: (res) => {
    res.writeHead(200, { 'Content-Length': 300 * 1024 * 1024 });
    res.write(Buffer.alloc(1024));
  },
  // Slow-loris: a byte every half second.
  trickle: (res, archive) => {
    res.writeHead(200, { 'Content-Length': archive.length });
    const timer = setInterval(() => (res.destroyed ? clearInterval(timer) : res.write('x')), 500);
  },
};

function sendHugeManifest(res) {
  res.writeHead(200, { 'Content-Type': 'application/json' });
  let left = 100 * 1000 * 1000;
  res.write('{"version":"9.9.9","notes":"');
  const block = Buffer.alloc(1 << 16, 0x61);
  const pump = () => {
    while (!res.destroyed && left > 0 && res.write(block)) left -= block.length;
    if (res.destroyed) return;
    if (left > 0) res.once('drain', pump);
    else res.end('"}');
  };
  pump();
}

function startServer(work, release) {
  const server = https.createServer(
    { key: readFileSync(path.join(work, 'tls.key')), cert: readFileSync(path.join(work, 'tls.crt')) },
    (req, res) => {
      if (req.url === '/releases/latest/latest.json') {
        if (server.manifestMode === 'huge') return sendHugeManifest(res);
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(release.manifest);
      } else if (req.url === `/download/${release.archiveName}`) {
        ARCHIVE_MODES[server.archiveMode](res, release.archive);
      } else {
        res.writeHead(404).end();
      }
    },
  );
  server.manifestMode = 'good';
  server.archiveMode = 'pieces';
  return new Promise((resolve) => server.listen(RELEASE_PORT, '127.0.0.1', () => resolve(server)));
}

// Everything the runs need: a certificate, the signed archive of a new
// bundle, and an installed bundle (made anew by `installOld`).
function prepareRelease() {
  const work = mkdtempSync(path.join(os.tmpdir(), 'nivo-e2e-update-'));
  run('openssl', [
    'req',
    '-x509',
    '-newkey',
    'ec',
    '-pkeyopt',
    'ec_paramgen_curve:prime256v1',
    '-nodes',
    '-days',
    '1',
    '-subj',
    '/CN=127.0.0.1',
    '-addext',
    'subjectAltName=IP:127.0.0.1',
    '-keyout',
    path.join(work, 'tls.key'),
    '-out',
    path.join(work, 'tls.crt'),
  ]);
  makeBundle(path.join(work, 'new/nivo-timer'), 'new\n');
  // Published exactly as the maker publishes a release.
  const out = path.join(work, 'out');
  run(path.join(root, 'scripts/publish-bundle'), [
    path.join(work, 'new/nivo-timer'),
    ...['--version', '9.9.9', '--key', path.join(fixtures, 'key.sec'), '--notes', 'e2e release'],
    ...['--url', `https://127.0.0.1:${RELEASE_PORT}/download`, '--out', out],
  ]);
  const archiveName = 'nivo-timer-9.9.9-linux-x86_64.tar.gz';
  return {
    work,
    apps: path.join(work, 'apps'),
    installed: path.join(work, 'apps/nivo-timer'),
    archive: readFileSync(path.join(out, archiveName)),
    archiveName,
    manifest: readFileSync(path.join(out, 'latest.json')),
  };
}

function installOld(release) {
  rmSync(release.apps, { recursive: true, force: true });
  makeBundle(release.installed, 'old\n');
}

// The id of a process running `file` itself, or 0.
function runningFrom(file) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === file) return Number(pid);
    } catch {
      // Gone, or not ours to read.
    }
  }
  return 0;
}

function tree(dir) {
  return run('bash', [
    '-c',
    'cd "$1" && find . -printf "%p %y %s\\n" | sort && find . -type f -exec sha256sum {} + | sort',
    '_',
    dir,
  ]);
}

const status = (program) => program.execute(`return document.querySelector('.update-status-text')?.textContent ?? ''`);
const statusButtons = (program) =>
  program.execute(`return [...document.querySelectorAll('.update-status button')].map((b) => b.textContent)`);
const dialogShown = (program) => program.execute(`return !!document.querySelector('[role="alertdialog"]')`);
const clickButton = (program, name) =>
  program.execute(
    `const b = [...document.querySelectorAll('button')].find((e) => e.textContent === arguments[0]);
     b.click(); return true;`,
    name,
  );

// Whether every part of the status line lies inside the 448 x 400 window.
const statusInsideWindow = (program) =>
  program.execute(`
    const box = document.querySelector('.update-status').getBoundingClientRect();
    return innerWidth === 448 && innerHeight === 400 && box.top >= 0 && box.left >= 0 &&
      box.bottom <= innerHeight && box.right <= innerWidth &&
      document.documentElement.scrollHeight <= innerHeight;`);

// The UI process's peak memory (kB) since the last reset.
function peakKiB(pid) {
  return Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}
function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
}
function record(line) {
  mkdirSync(artifactsDir, { recursive: true });
  appendFileSync(path.join(artifactsDir, 'update-limits.txt'), `${line}\n`);
  console.log(line);
}

const startProgram = (release, env = {}) =>
  Program.start({
    binary: path.join(release.installed, 'bin/nivo-timer'),
    env: { NIVO_UPDATER_CA_FILE: path.join(release.work, 'tls.crt'), ...env },
  });

async function stopProgram(program, release) {
  await Promise.race([program?.stop(), new Promise((r) => setTimeout(r, 5000))]);
  program?.driver.kill();
  // A restarted program is no longer the driver's to end.
  const restarted = release && runningFrom(path.join(release.installed, 'bin/nivo-timer'));
  if (restarted) process.kill(restarted);
}

let release;
let server;
before(async () => {
  release = prepareRelease();
  server = await startServer(release.work, release);
});
after(() => {
  server?.closeAllConnections();
  server?.close();
});

describe('the updater', () => {
  let program;
  before(async () => {
    installOld(release);
    server.archiveMode = 'slow';
    program = await startProgram(release);
  });
  after(() => stopProgram(program, release));

  it('offers the newer release; "Later" hides the offer', async () => {
    await waitFor(() => dialogShown(program), { what: 'the update prompt', timeout: 20000 });
    const text = await program.execute(`return document.querySelector('[role="alertdialog"]').textContent`);
    assert.match(text, /Update Available/);
    assert.match(text, /A new version of the app is available\. You can update now or later\./);
    // The dialog fades in; let it settle so the picture shows it whole.
    await new Promise((r) => setTimeout(r, 500));
    program.screenshot('update-prompt');
    await clickButton(program, 'Later');
    await waitFor(async () => !(await dialogShown(program)), { what: 'the prompt to close' });
  });

  it('installs during a countdown, keeps counting, and restarts into the new bundle once it is cancelled', async () => {
    await program.execute('location.reload()');
    await waitFor(() => dialogShown(program), { what: 'the prompt after a reload', timeout: 20000 });
    await clickButton(program, 'Install Now');
    const progress = await waitFor(
      async () => {
        const text = await status(program);
        return /^Downloading \d+(\.\d)? (KB|MB) of \d+(\.\d)? MB \([1-9]\d?%\)$/.test(text) && text;
      },
      { what: 'the progress with a percentage', timeout: 20000 },
    );
    assert.deepEqual(await statusButtons(program), ['Cancel']);
    assert.ok(await statusInsideWindow(program), `"${progress}" lies inside the window`);
    program.screenshot('update-downloading');

    // A 15-minute focus period starts while the archive still arrives.
    await program.execute(`document.querySelectorAll('.preset-button')[1].click(); return true;`);
    await waitFor(() => program.execute(`return !!document.querySelector('[role="timer"]')`), {
      what: 'the countdown screen',
    });
    await waitFor(() => readFileSync(path.join(release.installed, 'share/nivo-timer/release'), 'utf8') === 'new\n', {
      what: 'the new bundle on disk',
      timeout: 30000,
    });
    await waitFor(async () => (await status(program)) === 'Update installed; restarting when this countdown ends', {
      what: 'the waiting notice',
    });
    assert.ok(await statusInsideWindow(program));
    program.screenshot('update-installed-waiting');

    // Still this program, still counting.
    const first = await program.invoke('get_timer_v2_state');
    await new Promise((r) => setTimeout(r, 2500));
    const later = await program.invoke('get_timer_v2_state');
    assert.equal(later.value.status, 'running');
    assert.ok(later.value.remainingSeconds < first.value.remainingSeconds, JSON.stringify([first, later]));
    const programFile = path.join(release.installed, 'bin/nivo-timer');
    assert.equal(runningFrom(programFile), 0, 'nothing runs the new bundle yet');

    // Clicked after this script returns: the program may be gone before it could answer.
    await program.execute(
      `setTimeout(() => document.querySelector('button[aria-label="Cancel"]').click(), 500); return true;`,
    );
    // Once replaced, the old program's file reads as deleted; a process that
    // runs the bundle's file itself is the restarted one.
    await waitFor(() => runningFrom(programFile), { what: 'the restarted program', timeout: 30000 });
  });
});

// One program meets each broken or hostile release in turn, retrying from
// the failure's own buttons; each ends in its error with the bundle as it was.
describe('a release that fails', () => {
  let program;
  let bundleBefore;
  let pid;
  const stall = 3000;
  before(async () => {
    installOld(release);
    server.archiveMode = 'missing';
    bundleBefore = tree(release.apps);
    program = await startProgram(release, { NIVO_UPDATER_STALL_MS: String(stall) });
    pid = program.pid();
    await waitFor(() => dialogShown(program), { what: 'the update prompt', timeout: 20000 });
  });
  after(() => stopProgram(program, release));

  // Starts the install from the prompt or, after a failure, from "Try again";
  // waits for the failure and checks what it left.
  // `meanwhile` runs once the install has started.
  async function failsWith(mode, error, { timeout = 30000, manifest = 'good', meanwhile } = {}) {
    server.archiveMode = mode;
    server.manifestMode = manifest;
    resetPeak(pid);
    const began = Date.now();
    await clickButton(program, (await dialogShown(program)) ? 'Install Now' : 'Try again');
    await meanwhile?.();
    // The slowest answer of the page while the download ran: whether it froze.
    let slowest = 0;
    const shown = await waitFor(
      async () => {
        const asked = Date.now();
        const text = await status(program);
        slowest = Math.max(slowest, Date.now() - asked);
        return text.startsWith('Update failed: ') && text;
      },
      { what: `the failure of ${mode}`, timeout, interval: 100 },
    );
    const seconds = (Date.now() - began) / 1000;
    assert.equal(shown, `Update failed: ${error}`);
    assert.deepEqual(await statusButtons(program), ['Later', 'Try again']);
    assert.equal(tree(release.apps), bundleBefore, 'the bundle byte-identical, no download left beside it');
    const state = await program.invoke('get_timer_v2_state');
    assert.equal(state.ok, true, 'the program still answers');
    record(
      `${manifest === 'good' ? mode : `${manifest} manifest`}: "${shown}" after ${seconds.toFixed(1)} s, UI process peak ${(peakKiB(pid) / 1024).toFixed(0)} MiB, page answered within ${slowest} ms`,
    );
    // Before these limits an endless body took this process to 4.24 GB; no
    // body is held in memory now, so even the archive limit is far off.
    assert.ok(peakKiB(pid) < 256 * 1024, `peak ${peakKiB(pid)} kB`);
    // A flood of progress events once froze the page for seconds on end.
    assert.ok(slowest < 5000, `the page took ${slowest} ms to answer`);
    return seconds;
  }

  it('a missing archive (404) shows its error and puts the buttons back', async () => {
    await failsWith('missing', 'Download request failed with status: 404 Not Found');
    assert.ok(await statusInsideWindow(program));
    program.screenshot('update-failed');
  });

  it('a tampered archive fails its signature check', async () => {
    await failsWith('tampered', 'the update signature does not match the downloaded archive');
  });

  it('an archive with no end stops at the size limit', async () => {
    await failsWith('endless', 'the update archive is larger than 256 MiB', { timeout: 120000 });
  });

  it('an announced length over the limit fails at once', async () => {
    const seconds = await failsWith('overlength', 'the update archive is larger than 256 MiB');
    assert.ok(seconds < 10, `${seconds} s`);
  });

  it('a body that trickles in fails once it stalls', async () => {
    await failsWith(
      'trickle',
      `the update archive stopped arriving: fewer than 16 bytes a second for ${stall / 1000} s`,
    );
  });

  it('"Cancel" ends a download under way', async () => {
    await failsWith('slow', 'the download was cancelled', {
      meanwhile: async () => {
        await waitFor(async () => / of .*%\)$/.test(await status(program)), { what: 'the download under way' });
        await clickButton(program, 'Cancel');
      },
    });
  });

  it('a 100 MB manifest fails the second check at its size limit', async () => {
    await failsWith('pieces', 'the release manifest is larger than 1 MiB', { manifest: 'huge' });
  });

  it('"Later" puts the failure away', async () => {
    await clickButton(program, 'Later');
    await waitFor(async () => (await status(program)) === '', { what: 'the status line to go' });
  });
});
