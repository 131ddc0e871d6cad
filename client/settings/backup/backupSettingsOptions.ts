import type { InjectionKey } from 'vue';
import type { PlatformAdapter } from '@core';

/** What the backup page reads from outside, replaceable in tests. */
export interface BackupSettingsOptions {
  platform?: () => PlatformAdapter;
  now?: () => number;
}

export const BACKUP_SETTINGS_OPTIONS: InjectionKey<BackupSettingsOptions> = Symbol('backup-settings-options');
