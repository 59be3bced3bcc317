// The desktop's GlobalShortcuts portal on the test's session bus (the built
// `fake_shortcuts_portal` tool), in one of the desktops' models.
import { BusTool } from './bus_tool.mjs';

export class ShortcutsPortal extends BusTool {
  // model: 'documented', 'plasma5' or 'plasma6' (see the tool);
  // refuseSession / refuse: CreateSession / BindShortcuts are refused;
  // trigger: the keys it says it bound to a shortcut it binds anew.
  static async start({ model = 'documented', refuseSession = false, refuse = false, trigger } = {}) {
    const portal = await super.start('fake_shortcuts_portal');
    await portal.ask(`model ${model}`);
    portal.releases = model === 'documented';
    if (refuseSession) await portal.ask('refuse-session');
    if (refuse) await portal.ask('refuse');
    if (trigger) await portal.ask(`trigger ${trigger}`);
    return portal;
  }

  // Resolves with the keys once the newest session has the shortcut active.
  waitForActive(id, ms = 15000) {
    return this.ask(`wait-active ${id} ${ms}`);
  }
  // Each shortcut of the newest list the program offered: {id, description, preferred}.
  async asked() {
    const reply = await this.ask('asked');
    return reply
      .split(' ')
      .filter(Boolean)
      .map((entry) => {
        const [id, description, preferred] = entry.split('|');
        return { id, description, preferred };
      });
  }
  // The portal methods the program called, in order.
  async calls() {
    return (await this.ask('calls')).split(' ').filter(Boolean);
  }
  async count(what) {
    return Number(await this.ask(what));
  }
  sessions() {
    return this.count('sessions');
  }
  // A press of the bound keys: Activated, then Deactivated on release where the desktop sends it.
  async press(id, token = '') {
    await this.activate(id, token);
    if (this.releases) await this.deactivate(id);
  }
  activate(id, token = '') {
    return this.ask(`activate ${id} ${token}`.trim());
  }
  deactivate(id) {
    return this.ask(`deactivate ${id}`);
  }
  activateOther(id) {
    return this.ask(`activate-other ${id}`);
  }
  // The user sets other keys in the desktop's settings.
  change(id, keys) {
    return this.ask(`change ${id} ${keys}`);
  }
}
