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
  contextMenu() {
    return this.ask('context-menu');
  }
}
