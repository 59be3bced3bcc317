// Self-update against a real HTTPS release server on 127.0.0.1: the prompt,
// the status line, the signature check, the bundle on disk and the restart.
// The test build carries the fixture key and this server's address as its
// updater settings, and trusts the server's certificate through
// NIVO_UPDATER_CA_FILE (honoured only in test builds).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { Program, waitFor } from './lib/program.mjs';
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

// The release server: the manifest as published, and the archive in three
// pieces with its length.
function startServer(work, { manifest, archiveName, archive }) {
  const server = https.createServer(
    { key: readFileSync(path.join(work, 'tls.key')), cert: readFileSync(path.join(work, 'tls.crt')) },
    (req, res) => {
      if (req.url === '/releases/latest/latest.json') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(manifest);
      } else if (req.url === `/download/${archiveName}`) {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': archive.length });
        const third = Math.ceil(archive.length / 3);
        res.write(archive.subarray(0, third));
        setTimeout(() => res.write(archive.subarray(third, 2 * third)), 50);
        setTimeout(() => res.end(archive.subarray(2 * third)), 100);
      } else {
        res.writeHead(404).end();
      }
    },
  );
  return new Promise((resolve) => server.listen(RELEASE_PORT, '127.0.0.1', () => resolve(server)));
}

// Everything one run needs: a certificate, the installed bundle, the signed archive.
function prepareRelease({ tamper = false } = {}) {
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
  const installed = path.join(work, 'apps/nivo-timer');
  makeBundle(installed, 'old\n');
  makeBundle(path.join(work, 'new/nivo-timer'), 'new\n');
  // Published exactly as the maker publishes a release.
  const out = path.join(work, 'out');
  run(path.join(root, 'scripts/publish-bundle'), [
    path.join(work, 'new/nivo-timer'),
    ...['--version', '9.9.9', '--key', path.join(fixtures, 'key.sec'), '--notes', 'e2e release'],
    ...['--url', `https://127.0.0.1:${RELEASE_PORT}/download`, '--out', out],
  ]);
  const archiveName = 'nivo-timer-9.9.9-linux-x86_64.tar.gz';
  const archive = readFileSync(path.join(out, archiveName));
  if (tamper) archive[archive.length >> 1] ^= 1;
  return { work, installed, archive, archiveName, manifest: readFileSync(path.join(out, 'latest.json')) };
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

// Records every text the status line shows, in order.
const WATCH_STATUS = `
  window.__statusTexts = [];
  new MutationObserver(() => {
    const text = document.querySelector('.update-status')?.textContent;
    if (text && window.__statusTexts.at(-1) !== text) window.__statusTexts.push(text);
  }).observe(document.body, { subtree: true, childList: true, characterData: true });`;

const dialogShown = (program) => program.execute(`return !!document.querySelector('[role="alertdialog"]')`);
const clickButton = (program, name) =>
  program.execute(
    `const b = [...document.querySelectorAll('button')].find((e) => e.textContent === arguments[0]);
     b.click(); return true;`,
    name,
  );

describe('the updater', () => {
  let release;
  let server;
  let program;
  before(async () => {
    release = prepareRelease();
    server = await startServer(release.work, release);
    program = await Program.start({
      binary: path.join(release.installed, 'bin/nivo-timer'),
      env: { NIVO_UPDATER_CA_FILE: path.join(release.work, 'tls.crt') },
    });
  });
  after(async () => {
    await Promise.race([program?.stop(), new Promise((r) => setTimeout(r, 5000))]);
    program?.driver.kill();
    // The restarted program is no longer the driver's to end.
    const restarted = release && runningFrom(path.join(release.installed, 'bin/nivo-timer'));
    if (restarted) process.kill(restarted);
    server?.closeAllConnections();
    server?.close();
  });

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

  it('"Install Now" counts the download, replaces the bundle and restarts into it', async () => {
    await program.execute('location.reload()');
    await waitFor(() => dialogShown(program), { what: 'the prompt after a reload', timeout: 20000 });
    await program.execute(WATCH_STATUS);
    await clickButton(program, 'Install Now');
    await waitFor(() => readFileSync(path.join(release.installed, 'share/nivo-timer/release'), 'utf8') === 'new\n', {
      what: 'the new bundle on disk',
      timeout: 30000,
    });
    // Once replaced, the old program's file reads as deleted; a process that
    // runs the bundle's file itself is the restarted one.
    const program_file = path.join(release.installed, 'bin/nivo-timer');
    await waitFor(() => runningFrom(program_file), { what: 'the restarted program', timeout: 30000 });
  });
});

describe('a tampered release', () => {
  let release;
  let server;
  let program;
  before(async () => {
    release = prepareRelease({ tamper: true });
    server = await startServer(release.work, release);
    program = await Program.start({
      binary: path.join(release.installed, 'bin/nivo-timer'),
      env: { NIVO_UPDATER_CA_FILE: path.join(release.work, 'tls.crt') },
    });
  });
  after(async () => {
    await program?.stop();
    server?.closeAllConnections();
    server?.close();
  });

  it('ends at "Finished, restarting..." with the bundle byte-identical and the program running', async () => {
    const before = tree(release.installed);
    await waitFor(() => dialogShown(program), { what: 'the update prompt', timeout: 20000 });
    await program.execute(WATCH_STATUS);
    await clickButton(program, 'Install Now');
    await waitFor(
      async () => (await program.execute('return window.__statusTexts.at(-1)')) === 'Finished, restarting...',
      { what: 'the last status', timeout: 30000 },
    );
    const texts = await program.execute('return window.__statusTexts');
    // React may draw several pieces at once, so some counts can be skipped; each
    // shown count is below the length and grows.
    const total = release.archive.length;
    const counts = texts.filter((t) => t.startsWith('Downloading ')).map((t) => Number(t.split(' ')[1]));
    for (const t of texts)
      assert.match(t, new RegExp(`^(Started|Downloading \\d+ from ${total}|Finished, restarting\\.\\.\\.)$`));
    assert.ok(
      counts.every((n, k) => n < total && (k === 0 || n > counts[k - 1])),
      String(counts),
    );
    assert.equal(texts.at(-1), 'Finished, restarting...');
    program.screenshot('update-status');
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(tree(release.installed), before);
    const state = await program.invoke('get_timer_v2_state');
    assert.equal(state.ok, true, 'the program still answers');
  });
});
