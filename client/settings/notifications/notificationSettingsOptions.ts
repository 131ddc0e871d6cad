/**
 * What the notifications page runs on besides the page's own services: a test (or a page that
 * shows it for another device adapter) provides the platform or the clock here.
 */
import type { InjectionKey } from 'vue';
import type { PlatformAdapter } from '@core';

export interface NotificationSettingsOptions {
  platform?: () => PlatformAdapter;
  now?: () => number;
}

export const NOTIFICATION_SETTINGS_OPTIONS: InjectionKey<NotificationSettingsOptions> = Symbol(
  'notification-settings-options',
);
