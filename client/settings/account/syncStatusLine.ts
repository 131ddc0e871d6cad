/** The account page's line about synchronisation: what it does now, or how long ago it finished. */
import type { TextFunction } from '@i18n';
import type { SyncStatus } from '@sync';

export function syncAgeText(lastSyncedAt: number, now: number, t: TextFunction): string {
  const seconds = Math.max(0, Math.round((now - lastSyncedAt) / 1000));
  if (seconds < 45) return t('account.justNow');
  if (seconds < 3600) return t('account.minutesAgo', { n: Math.round(seconds / 60) });
  return t('account.hoursAgo', { n: Math.round(seconds / 3600) });
}

export function syncStatusLine(
  status: Pick<SyncStatus, 'phase' | 'lastSyncedAt'>,
  now: number,
  t: TextFunction,
): string {
  if (status.phase === 'syncing') return t('account.syncing');
  if (status.phase === 'offline') return t('account.syncOffline');
  if (status.phase === 'error') return t('account.syncError');
  if (status.lastSyncedAt !== null)
    return t('account.syncedAt', { time: syncAgeText(status.lastSyncedAt, now, t) });
  return t('account.cloudOn');
}
