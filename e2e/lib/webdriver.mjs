// A small W3C WebDriver client over HTTP, enough to drive one window.
export class WebDriverError extends Error {}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities) {
    const reply = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, reply.sessionId);
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  url() {
    return this.call('GET', '/url');
  }
  navigate(url) {
    return this.call('POST', '/url', { url });
  }
  execute(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }
  executeAsync(script, ...args) {
    return this.call('POST', '/execute/async', { script, args });
  }
  windowRect() {
    return this.call('GET', '/window/rect');
  }
  setWindowRect(rect) {
    return this.call('POST', '/window/rect', rect);
  }
  screenshot() {
    return this.call('GET', '/screenshot');
  }
  setScriptTimeout(ms) {
    return this.call('POST', '/timeouts', { script: ms });
  }
  delete() {
    return this.call('DELETE', '');
  }
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) {
    throw new WebDriverError(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
  }
  return json.value;
}
