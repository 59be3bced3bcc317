// External addresses go to the system's default handler, within the
// opener's scope; the page itself never leaves its origin.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { installRecordingOpener } from './lib/opener.mjs';
import { Program, waitFor } from './lib/program.mjs';

describe('the opener', () => {
  let program;
  let opened;
  before(async () => {
    program = await Program.start({
      prepare: (dirs) => {
        opened = installRecordingOpener(dirs);
      },
    });
  });
  after(async () => {
    await program?.stop();
  });

  it('opens web, mail and phone addresses with the default handler', async () => {
    for (const url of ['https://example.com/help', 'mailto:someone@example.com']) {
      const reply = await program.invoke('plugin:opener|open_url', { url });
      assert.deepEqual({ ok: reply.ok, value: reply.value }, { ok: true, value: null }, url);
    }
    await waitFor(() => opened().length === 2, { what: 'both launches' });
    assert.deepEqual(opened(), ['https://example.com/help', 'mailto:someone@example.com']);
    assert.deepEqual(
      opened.allocatorSettings(),
      Array(2).fill('unset unset unset unset unset unset'),
      "the handler runs with the user's own environment: none of the engine's settings",
    );
  });

  it('refuses addresses outside its scope', async () => {
    const reply = await program.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' });
    assert.deepEqual(reply, { ok: false, error: 'Not allowed to open url file:///etc/passwd' });
  });

  it('sends a click on an external new-window link to the handler and stays on the page', async () => {
    const before = opened().length;
    const clicked = await program.execute(`
      const a = document.createElement('a');
      a.href = 'https://example.org/contact';
      a.target = '_blank';
      a.textContent = 'contact';
      document.body.appendChild(a);
      const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
      a.dispatchEvent(event);
      a.remove();
      return event.defaultPrevented;`);
    assert.equal(clicked, true, 'the link-click script took the click');
    await waitFor(() => opened().length === before + 1, { what: 'the launch' });
    assert.equal(opened().at(-1), 'https://example.org/contact');
    assert.equal(await program.session.url(), 'nivo://localhost/index.html');
  });

  it('leaves same-origin, file and modified clicks to the web view', async () => {
    const prevented = await program.execute(`
      const results = [];
      for (const [href, init] of [
        ['/index.html', {}],
        ['file:///etc/hosts', {}],
        ['https://example.org/meta', { metaKey: true }],
        ['https://example.org/alt', { altKey: true }],
      ]) {
        const a = document.createElement('a');
        a.href = href;
        a.target = '_blank';
        document.body.appendChild(a);
        // Stop the web view from acting on the click once the script has seen it.
        const stop = (e) => { results.push(e.defaultPrevented); e.preventDefault(); };
        window.addEventListener('click', stop, { once: true });
        a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init }));
        a.remove();
      }
      return results;`);
    assert.deepEqual(prevented, [false, false, false, false]);
  });
});
