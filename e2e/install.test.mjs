// The install layout a desktop reads: cmake --install into a fresh prefix,
// the desktop files checked by the desktop's own validators, and the
// installed program run from there.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launch, runToEnd } from './lib/plain.mjs';
import { waitFor } from './lib/program.mjs';
import { TrayWatcher } from './lib/tray.mjs';
import { buildDir, findWindow, isViewable } from './lib/x11.mjs';

const id = 'com.quillon.nivo-timer';

describe('the installed program', () => {
  let prefix;
  before(() => {
    prefix = mkdtempSync(path.join(os.tmpdir(), 'nivo-install-'));
    execFileSync('cmake', ['--install', buildDir, '--prefix', prefix], { stdio: ['ignore', 'pipe', 'pipe'] });
  });

  it('lays out the binary, desktop entry, icons and metadata', () => {
    for (const file of [
      'bin/nivo-timer',
      `share/applications/${id}.desktop`,
      `share/metainfo/${id}.metainfo.xml`,
      `share/icons/hicolor/32x32/apps/${id}.png`,
      `share/icons/hicolor/128x128/apps/${id}.png`,
      `share/icons/hicolor/256x256/apps/${id}.png`,
      `share/icons/hicolor/scalable/apps/${id}.svg`,
    ])
      assert.ok(existsSync(path.join(prefix, file)), file);
    const entry = readFileSync(path.join(prefix, `share/applications/${id}.desktop`), 'utf8');
    assert.match(entry, new RegExp(`^Exec="${prefix}/bin/nivo-timer"$`, 'm'), 'the launcher runs the installed binary');
    assert.match(entry, new RegExp(`^Exec="${prefix}/bin/nivo-timer" --quit$`, 'm'), 'the Quit action');
    assert.match(entry, new RegExp(`^StartupWMClass=${id}$`, 'm'));
  });

  it('passes desktop-file-validate and appstreamcli validate', () => {
    execFileSync('desktop-file-validate', [path.join(prefix, `share/applications/${id}.desktop`)], {
      encoding: 'utf8',
    });
    execFileSync('appstreamcli', ['validate', '--no-net', path.join(prefix, `share/metainfo/${id}.metainfo.xml`)], {
      encoding: 'utf8',
    });
  });

  describe('run from the prefix', () => {
    let watcher;
    before(async () => {
      watcher = await TrayWatcher.start();
    });
    after(async () => {
      await watcher?.stop();
    });

    it('starts with its window grouped under the launcher, and quits through its Quit action', async () => {
      const binary = path.join(prefix, 'bin/nivo-timer');
      const program = launch([], { binary });
      try {
        await watcher.waitForItem();
        const window = await waitFor(() => findWindow(), { what: 'the installed program window' });
        await waitFor(() => isViewable(window), { what: 'the window to show' });
        const wmClass = execFileSync('xprop', ['-id', window, 'WM_CLASS'], { encoding: 'utf8' });
        assert.match(wmClass, new RegExp(`"${id}", "${id}"`));
        const quit = await runToEnd(['--quit'], { binary });
        assert.equal(quit.code, 0, quit.stderr);
        const ended = await program.exited;
        assert.deepEqual([ended.code, ended.signal], [0, null], ended.stderr);
      } finally {
        if (program.child.exitCode === null) program.child.kill('SIGKILL');
      }
    });
  });
});
