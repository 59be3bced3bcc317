// Pop-up menus on the X display, whoever draws them.
import { execFileSync } from 'node:child_process';

// The pop-up menus shown now: viewable windows their toolkit marks as menus.
export function popupMenus() {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => m[1]);
  return ids.filter((id) => {
    try {
      const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
      if (!/Map State: IsViewable/.test(info)) return false;
      const type = execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { encoding: 'utf8' });
      return /_NET_WM_WINDOW_TYPE_(POPUP_|DROPDOWN_)?MENU/.test(type);
    } catch {
      return false; // gone in between
    }
  });
}
