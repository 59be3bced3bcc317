export { UpdatePrompt } from './UpdatePrompt';
export { checkUpdate, isUpdateAvailable, restartApp, Update } from './updater';
export type { DownloadEvent, UpdateMetadata } from './updater';
