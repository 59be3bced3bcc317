// The desktop's notification server as the test's session bus offers it:
// the built `notification_server` tool, which records what it is sent.
import { BusTool } from './bus_tool.mjs';

export class NotificationServer extends BusTool {
  static start() {
    return super.start('notification_server');
  }

  async count() {
    return Number(await this.ask('count'));
  }
  waitForCount(n, ms = 10000) {
    return this.ask(`wait-count ${n} ${ms}`);
  }
  // id, app_name, app_icon, summary, body, actions, expire or hint:<name>.
  get(which, field) {
    return this.ask(`get ${which} ${field}`);
  }
  // As the user clicking the notification (action "default") would.
  invoke(id, action = 'default') {
    return this.ask(`invoke ${id} ${action}`);
  }
}
