// The back-end contracts (host/shell/testing/backend_conformance.cpp) on the
// GTK back end, in each kind of session it runs in: an X server, and a
// Wayland compositor with no X server at all.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Weston } from './lib/weston.mjs';
import { buildDir } from './lib/x11.mjs';

const binary = path.join(buildDir, 'backend_conformance_gtk');

// Resolves with the run's exit status and output; never rejects on a failing run.
function runSuite(env) {
  return new Promise((resolve) => {
    execFile(
      binary,
      ['--gtest_color=no'],
      { env: { ...process.env, ...env }, timeout: 170000, maxBuffer: 16 * 1024 * 1024 },
      (error, stdout, stderr) => resolve({ status: error ? (error.code ?? error.signal) : 0, output: stdout + stderr }),
    );
  });
}

function assertPassed({ status, output }) {
  assert.equal(status, 0, output);
  assert.match(output, /\[ {2}PASSED {2}\] \d+ tests?\./, output);
  assert.doesNotMatch(output, /\[ {2}FAILED {2}\]/, output);
}

describe('the GTK back end keeps the back-end contracts', () => {
  it('on an X server', async () => {
    assertPassed(await runSuite({}));
  });

  describe('on a Wayland session (weston, no X11)', () => {
    let weston;
    before(async () => {
      weston = await Weston.start();
    });
    after(async () => {
      await weston?.stop();
    });

    it('passes there too', async () => {
      assertPassed(await runSuite(weston.env));
    });
  });
});
