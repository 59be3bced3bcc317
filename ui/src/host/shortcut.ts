import { invoke } from './bridge';

/**
 * The keys the desktop bound to show/hide as it names them ("Super+E", or
 * what the user chose in the desktop's settings); null while none are bound.
 */
export const getShowHideShortcut = () => invoke<string | null>('get_show_hide_shortcut');
