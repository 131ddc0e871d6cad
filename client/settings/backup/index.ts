// The backup page of the settings: its screen and its model.
export { default as BackupSettings } from './BackupSettings.vue';
export { useBackupSettings } from './useBackupSettings';
export type { BackupPreviewResult } from './useBackupSettings';
export { BACKUP_SETTINGS_OPTIONS } from './backupSettingsOptions';
export type { BackupSettingsOptions } from './backupSettingsOptions';
