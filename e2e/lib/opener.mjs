// A stand-in "browser" registered as the user's default handler for web,
// mail and phone addresses, so tests can see what the program asked the
// system to open without opening anything.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

export function installRecordingOpener({ home, XDG_DATA_HOME, XDG_CONFIG_HOME }) {
  const log = path.join(home, 'opened.txt');
  const envLog = path.join(home, 'opened-env.txt');
  const script = path.join(home, 'record-open.sh');
  writeFileSync(
    script,
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\nprintf '%s\\n' "\${Malloc-unset} \${JSC_useJIT-unset} \${WEBKIT_DISABLE_DMABUF_RENDERER-unset} \${WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR-unset} \${GDK_GL-unset} \${__EGL_VENDOR_LIBRARY_FILENAMES-unset}" >> '${envLog}'\n`,
  );
  chmodSync(script, 0o755);
  const apps = path.join(XDG_DATA_HOME, 'applications');
  mkdirSync(apps, { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(
    path.join(apps, 'record-open.desktop'),
    `[Desktop Entry]\nType=Application\nName=Record open\nExec=${script} %u\nMimeType=${schemes.join(';')};\n`,
  );
  writeFileSync(
    path.join(XDG_CONFIG_HOME, 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=record-open.desktop`).join('\n')}\n`,
  );
  const lines = (file) => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);
  const opened = () => lines(log);
  opened.allocatorSettings = () => lines(envLog);
  return opened;
}
