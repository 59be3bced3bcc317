// The panel's side of the tray: a StatusNotifierWatcher on the test's
// session bus (the built `sni_watcher` tool).
import { BusTool } from './bus_tool.mjs';

export class TrayWatcher extends BusTool {
  static start() {
    return super.start('sni_watcher');
  }

  waitForItem(ms = 15000) {
    return this.ask(`wait-item ${ms}`);
  }
  get(property) {
    return this.ask(`get ${property}`);
  }
  label() {
    return this.get('XAyatanaLabel');
  }
  title() {
    return this.get('Title');
  }
  activate() {
    return this.ask('activate');
  }
  // The host's ContextMenu call, at root coordinates (0, 0: where the pointer is).
  contextMenu(x = 0, y = 0) {
    return this.ask(`context-menu ${x} ${y}`);
  }
  // The item's menu as a host reads it: [{id, label}], label '---' for a separator.
  async menu() {
    return (await this.ask('menu')).split('|').map((entry) => {
      const at = entry.indexOf(':');
      return { id: Number(entry.slice(0, at)), label: entry.slice(at + 1) };
    });
  }
  // What a host sends when the user picks the item with this id.
  menuClick(id) {
    return this.ask(`menu-click ${id}`);
  }
  aboutToShow() {
    return this.ask('menu-about-to-show');
  }
}
