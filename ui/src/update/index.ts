export { installFlow } from './installFlow';
export type { InstallState, RestartHold } from './installFlow';
export { UpdatePrompt } from './UpdatePrompt';
export { UpdateStatus } from './UpdateStatus';
export { checkUpdate, isUpdateAvailable, restartApp, Update } from './updater';
export type { DownloadEvent, UpdateMetadata } from './updater';
