// Counts a window's map and unmap notifications as the X server sends them,
// so a test sees every show and hide, also the quick ones that polling misses.
import { spawn } from 'node:child_process';
import readline from 'node:readline';
import { waitFor } from './program.mjs';

export async function watchMapping(id) {
  const xev = spawn('xev', ['-id', id, '-event', 'structure'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const seen = { map: 0, unmap: 0, lines: 0 };
  readline.createInterface({ input: xev.stdout }).on('line', (line) => {
    seen.lines += 1;
    if (line.startsWith('MapNotify event')) seen.map += 1;
    if (line.startsWith('UnmapNotify event')) seen.unmap += 1;
  });
  // xev prints nothing until an event comes, so give its selection a moment
  // to reach the server before the test acts.
  await new Promise((r) => setTimeout(r, 200));
  if (xev.exitCode !== null) throw new Error('xev could not watch the window');
  return {
    counts: () => ({ map: seen.map, unmap: seen.unmap }),
    until: (predicate, what) => waitFor(() => predicate({ map: seen.map, unmap: seen.unmap }), { what }),
    stop: () => xev.kill(),
  };
}
