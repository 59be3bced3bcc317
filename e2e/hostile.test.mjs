// Hostile input on the real binary: a setting.json built to crash, hang or
// swell the program, page calls that cannot be read, and a settings file
// that cannot be written. The program keeps running, says what failed, and
// leaves the file as it was. Each start prints its figures.
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { clickOn, openThemeMenu, pickTheme, rootClass, SETTINGS_BUTTON, waitForDialog } from './lib/dialogs.mjs';
import { artifactsDir, trackedPrograms, waitFor } from './lib/program.mjs';

const { start, stop, stopAll } = trackedPrograms();

const dataFolder = (XDG_DATA_HOME) => path.join(XDG_DATA_HOME, 'com.quillon.nivo-timer');

// The reporter shows only outcomes, so the figures go to a file of their own.
function figure(line) {
  mkdirSync(artifactsDir, { recursive: true });
  appendFileSync(path.join(artifactsDir, 'hostile-figures.txt'), `${new Date().toISOString()} ${line}\n`);
}

// The peak resident memory of the program's own process so far, in MiB.
function peakMiB(program) {
  const status = readFileSync(`/proc/${program.pid()}/status`, 'utf8');
  return Math.round(Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) / 1024);
}

function nested(depth) {
  return '{"theme":"dark","x":' + '['.repeat(depth) + ']'.repeat(depth) + '}';
}
function manyKeys(count) {
  const members = ['"theme":"dark"'];
  for (let i = 0; i < count; i++) members.push(`"k${i}":${i}`);
  return '{' + members.join(',') + '}';
}

describe('a hostile setting.json', { concurrency: false }, () => {
  after(stopAll);

  const files = [
    ['nested 100k deep', () => nested(100_000)],
    ['100k members', () => manyKeys(100_000)],
    ['50 MB', () => '{"theme":"dark","pad":"' + 'a'.repeat(50 * 1024 * 1024) + '"}'],
  ];
  for (const [name, make] of files) {
    it(`${name}: the program starts with the defaults and leaves the file as it was`, async () => {
      const text = make();
      let file;
      const started = performance.now();
      const program = await start({
        prepare: ({ XDG_DATA_HOME }) => {
          mkdirSync(dataFolder(XDG_DATA_HOME), { recursive: true });
          file = path.join(dataFolder(XDG_DATA_HOME), 'setting.json');
          writeFileSync(file, text);
        },
      });
      await waitFor(async () => (await rootClass(program)) === 'light', { what: 'the default theme' });
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      figure(`${name} (${text.length} bytes): page in ${seconds} s, host peak ${peakMiB(program)} MiB`);
      const state = await program.invoke('get_timer_v2_state', {});
      assert.equal(state.ok, true);
      await stop(program);
      assert.ok(readFileSync(file, 'latin1') === text, 'the file changed');
    });
  }
});

describe('page calls the host cannot read', { concurrency: false }, () => {
  let program;
  after(stopAll);

  // Posts raw text as the page's bridge would and answers the reply that carries `id`.
  function postRaw(text, id) {
    return program.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const [text, id] = [arguments[0], arguments[1]];
       const onReply = (e) => {
         const reply = JSON.parse(e.detail);
         if (reply.id !== id) return;
         document.removeEventListener('__nivo_reply', onReply);
         done(reply);
       };
       document.addEventListener('__nivo_reply', onReply);
       document.dispatchEvent(new CustomEvent('__nivo_call', { detail: text }));`,
      text,
      id,
    );
  }

  it('each gets its reply with its id and the program keeps running', async () => {
    program = await start();
    const deep = `{"id":900001,"cmd":"greet","args":{"name":${'['.repeat(100_000)}${']'.repeat(100_000)}}}`;
    const big = `{"id":900002,"cmd":"greet","args":{"name":"${'a'.repeat(5 * 1024 * 1024)}"}}`;
    for (const [text, id, reason] of [
      [deep, 900001, 'nested deeper than 64 levels'],
      [big, 900002, 'larger than 4 MiB'],
    ]) {
      const reply = await postRaw(text, id);
      assert.equal(reply.ok, false);
      assert.equal(reply.error, `malformed call from the page: ${reason}`);
    }
    figure(`after the deep and the 5 MiB call: host peak ${peakMiB(program)} MiB`);
    assert.equal((await program.invoke('get_timer_v2_state', {})).ok, true);
  });

  it('a nickname with half a surrogate pair is kept with U+FFFD in its place', async () => {
    const rid = await program.invoke('plugin:store|load', { path: 'setting.json', options: { autoSave: true } });
    assert.equal(rid.ok, true);
    const set = await program.invoke('plugin:store|set', { rid: rid.value, key: 'nickname', value: 'Ada \ud83d' });
    assert.equal(set.ok, true, set.error);
    const got = await program.invoke('plugin:store|get', { rid: rid.value, key: 'nickname' });
    assert.deepEqual(got.value, ['Ada \ufffd', true]);
  });
});

describe('a settings file that cannot be written', () => {
  after(stopAll);

  it('shows once that the change was not kept, and the next change tries again', async () => {
    // A folder with something in it where setting.json should be: every save fails, even as root.
    const program = await start({
      prepare: ({ XDG_DATA_HOME }) =>
        mkdirSync(path.join(dataFolder(XDG_DATA_HOME), 'setting.json', 'inside'), {
          recursive: true,
        }),
    });
    const notice = () =>
      program.execute('return document.querySelector("[role=status].save-failed-notice")?.textContent ?? null');
    await waitFor(async () => (await rootClass(program)) === 'light', { what: 'the default theme' });
    await clickOn(program, SETTINGS_BUTTON);
    await waitForDialog(program, 'Settings');
    await openThemeMenu(program);
    await pickTheme(program, 'Dark');
    await waitFor(async () => (await notice()) === 'Your settings could not be saved', { what: 'the notice' });
    program.screenshot('hostile-save-failed');
    await waitFor(async () => (await notice()) === null, { what: 'the notice to go', timeout: 15_000 });
    await openThemeMenu(program);
    await pickTheme(program, 'Light');
    await waitFor(async () => (await notice()) !== null, { what: 'the notice again' });
    assert.equal(await rootClass(program), 'light');
    await stop(program);
  });
});
