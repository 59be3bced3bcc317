// The desktop's GlobalShortcuts portal on the test's session bus (the built
// `fake_shortcuts_portal` tool).
import { BusTool } from './bus_tool.mjs';

export class ShortcutsPortal extends BusTool {
  // refuse: BindShortcuts is refused; trigger: the keys it says it bound.
  static async start({ refuse = false, trigger } = {}) {
    const portal = await super.start('fake_shortcuts_portal');
    if (refuse) await portal.ask('refuse');
    if (trigger) await portal.ask(`trigger ${trigger}`);
    return portal;
  }

  // Each shortcut the program asked for: {id, description, preferred}.
  async waitForBind(ms = 15000) {
    const reply = await this.ask(`wait-bind ${ms}`);
    return reply.split(' ').map((entry) => {
      const [id, description, preferred] = entry.split('|');
      return { id, description, preferred };
    });
  }
  async sessions() {
    return Number(await this.ask('sessions'));
  }
  // A press of the bound keys: Activated, then Deactivated on release.
  async press(id, token = '') {
    await this.activate(id, token);
    await this.deactivate(id);
  }
  activate(id, token = '') {
    return this.ask(`activate ${id} ${token}`.trim());
  }
  deactivate(id) {
    return this.ask(`deactivate ${id}`);
  }
}
