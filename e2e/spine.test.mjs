// The program's frame: the window, the built-in page, the bridge's
// refusals, and who may reach the host.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { Program, waitFor } from './lib/program.mjs';
import { isViewable, requestClose, windowInfo } from './lib/x11.mjs';

describe('the program frame', () => {
  let program;
  before(async () => {
    program = await Program.start();
  });
  after(async () => {
    await program?.stop();
  });

  it('loads the page from the built-in files and saves a screenshot', async () => {
    assert.equal(await program.session.url(), 'nivo://localhost/index.html');
    const root = await program.execute('return document.getElementById("root").childElementCount');
    assert.ok(root > 0, 'the page rendered into #root');
    assert.equal(await program.execute('return window.__NIVO_IPC__.platform'), 'linux');
    program.screenshot('spine-start');
  });

  it("draws without a GL driver in its own process; the page's process keeps its own", () => {
    // The window is painted from shared memory: Mesa's driver and LLVM would be dead weight here.
    const drivers = (pid) =>
      readFileSync(`/proc/${pid}/maps`, 'utf8')
        .split('\n')
        .filter((line) => /\/dri\/|libLLVM/.test(line));
    assert.deepEqual(drivers(program.pid()), []);
    assert.notDeepEqual(drivers(program.pid('WebKitWebProces')), [], 'the web process draws with EGL as before');
  });

  it('runs no allocator scavenger in its own process', () => {
    // The engine's allocator scavenger is the one thread here that names
    // itself after nothing: it would wake twenty times a second while shown.
    const pid = program.pid();
    const unnamed = readdirSync(`/proc/${pid}/task`).filter(
      (tid) => tid !== String(pid) && readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim() === 'nivo-timer',
    );
    assert.deepEqual(unnamed, []);
  });

  it('keeps its window at 448 × 400, also after a resize request', async () => {
    assert.deepEqual(
      { width: windowInfo(program.windowId).width, height: windowInfo(program.windowId).height },
      { width: 448, height: 400 },
    );
    const rect = await program.session.setWindowRect({ width: 700, height: 650 });
    assert.equal(rect.width, 448);
    assert.equal(rect.height, 400);
    const inner = await program.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, [448, 400]);
  });

  it('answers calls with the exact texts', async () => {
    const cases = [
      ['nope', {}, { ok: false, error: 'Command nope not found' }],
      [
        'greet',
        {},
        {
          ok: false,
          error: 'invalid args `name` for command `greet`: command greet missing required key name',
        },
      ],
      [
        'greet',
        { name: 5 },
        {
          ok: false,
          error: 'invalid args `name` for command `greet`: invalid type: integer `5`, expected a string',
        },
      ],
      ['plugin:window|hide', {}, { ok: false, error: 'Command plugin:window|hide not allowed by ACL' }],
      ['plugin:process|exit', {}, { ok: false, error: 'Command plugin:process|exit not allowed by ACL' }],
      // Granted to the page, but no service provides it.
      ['plugin:path|join', { paths: ['a', 'b'] }, { ok: false, error: 'Command plugin:path|join not found' }],
    ];
    for (const [command, args, expected] of cases) {
      const reply = await program.invoke(command, args);
      assert.deepEqual({ ok: reply.ok, error: reply.error }, expected, command);
    }
    const greeting = await program.invoke('greet', { name: 'Ada' });
    assert.ok(greeting.ok && greeting.value.startsWith('Hello, Ada!'), greeting.value);
  });

  it('reports the idle timer as the compact snapshot, keys in order', async () => {
    const reply = await program.invoke('get_timer_v2_state', {});
    assert.equal(reply.json, '{"totalMinutes":0,"remainingSeconds":0,"status":"idle"}');
  });

  it('answers an unknown path with the page document', async () => {
    const page = await program.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       fetch('/no/such/page').then(async (r) => done({ type: r.headers.get('content-type'), body: await r.text() }));`,
    );
    assert.match(page.type, /^text\/html/);
    assert.match(page.body, /<div id="root"><\/div>/);
  });

  it('gives frames and pages of other origins no way to the host', async () => {
    const probe = await program.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const frame = document.createElement('iframe');
       frame.setAttribute('sandbox', 'allow-scripts');
       frame.srcdoc = \`<script>
         const seen = { ipc: typeof window.__NIVO_IPC__, webkit: typeof window.webkit, parentIpc: 'blocked' };
         try { seen.parentIpc = typeof parent.__NIVO_IPC__; } catch (e) {}
         try { parent.document.dispatchEvent(new CustomEvent('__nivo_call', { detail: '{}' })); seen.parentDoc = 'reached'; }
         catch (e) { seen.parentDoc = 'blocked'; }
         parent.postMessage(JSON.stringify(seen), '*');
       </script>\`;
       window.addEventListener('message', (e) => { frame.remove(); done(JSON.parse(e.data)); }, { once: true });
       document.body.appendChild(frame);`,
    );
    assert.deepEqual(probe, { ipc: 'undefined', webkit: 'undefined', parentIpc: 'blocked', parentDoc: 'blocked' });

    // Leaving the program's origin is refused: the page stays where it is.
    await program.execute('window.location.href = "https://example.com/"');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await program.session.url(), 'nivo://localhost/index.html');
    assert.equal(await program.execute('return typeof window.__NIVO_IPC__'), 'object');
  });

  it('only hides the window on a close request, and keeps running', async () => {
    assert.ok(isViewable(program.windowId));
    requestClose(program.windowId);
    await waitFor(() => !isViewable(program.windowId), { what: 'the window to hide' });
    const reply = await program.invoke('get_timer_v2_state', {});
    assert.equal(reply.ok, true);
    const shown = await program.invoke('show_window', {});
    assert.deepEqual({ ok: shown.ok, value: shown.value }, { ok: true, value: null });
    await waitFor(() => isViewable(program.windowId), { what: 'the window to come back' });
  });
});
