/** Which permission row the notifications page shows for this device. */
import type { PermissionAnswer } from '@core';
import type { TextKey } from '@i18n';

export interface PermissionRow {
  title: TextKey;
  description: TextKey;
  /** The label of the row's test action; none when the row only informs. */
  action: TextKey | null;
}

export function permissionRow(
  supported: boolean,
  permission: PermissionAnswer,
  background: boolean,
): PermissionRow {
  if (!supported) {
    return {
      title: 'notificationSettings.unsupportedTitle',
      description: 'notificationSettings.unsupportedDesc',
      action: null,
    };
  }
  if (permission === 'denied') {
    return {
      title: 'notificationSettings.deniedTitle',
      description: 'notificationSettings.deniedDesc',
      action: null,
    };
  }
  if (permission === 'prompt') {
    return {
      title: 'notificationSettings.allowTitle',
      description: 'notificationSettings.allowDesc',
      action: 'notificationSettings.allowRow',
    };
  }
  return {
    title: 'notificationSettings.testTitle',
    description: background
      ? 'notificationSettings.testBackgroundDesc'
      : 'notificationSettings.testOpenAppDesc',
    action: 'notificationSettings.testRow',
  };
}
