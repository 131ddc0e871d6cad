/**
 * What the backup page decides without touching the database: the export's file name, which
 * kind of backup a picked file is and its size cap, and which page text a failure shows.
 */
import { BACKUP_LIMITS } from '@core';
import type { TextKey } from '@i18n';

export const BACKUP_MIME = 'application/zip';
export const BACKUP_ACCEPT = 'application/json,application/zip,.json,.zip,.quomabackup';
export const LAST_EXPORT_KEY = 'corvane.last-export';

export type BackupKind = 'archive' | 'json';

/** The largest file of each kind the page reads. */
export const BACKUP_CAPS: Readonly<Record<BackupKind, number>> = Object.freeze({
  archive: BACKUP_LIMITS.bytes + BACKUP_LIMITS.manifest,
  json: BACKUP_LIMITS.manifest,
});

/** The message of a restore refused while another backup operation runs; shown as it stands. */
export const BACKUP_BUSY_MESSAGE = 'Backup operation already in progress';

const SLUG_LENGTH = 40;

/** A workspace name as a file-name part: lower case, runs of other characters as one dash. */
export function exportSlug(name: string, id: string): string {
  const slug = name
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, SLUG_LENGTH);
  return slug === '' ? id : slug;
}

/** "quoma-backup-2026-12-17.quomabackup", or with the workspace's slug for a shared workspace. */
export function backupFileName(startedAt: Date, slug?: string): string {
  const prefix = slug === undefined ? 'quoma-backup' : `quoma-${slug}-backup`;
  return `${prefix}-${startedAt.toISOString().slice(0, 10)}.quomabackup`;
}

/** A ZIP file begins with the letters P and K; everything else is read as JSON, whatever its name. */
export function backupKindOf(head: Uint8Array): BackupKind {
  return head[0] === 0x50 && head[1] === 0x4b ? 'archive' : 'json';
}

/** A host command's error code ("backup-writer-unavailable"), never a sentence. */
const HOST_ERROR_CODE = /^[a-z0-9]+(?:-[a-z0-9]+)+$/;

/**
 * The page text of a failure. Only an error object's message is looked at: a host command's
 * rejection carries a bare error code, and so reads as the failed text even when the code holds
 * a word such as "unavailable".
 */
export function backupErrorText(error: unknown): TextKey {
  const message = error instanceof Error && !HOST_ERROR_CODE.test(error.message) ? error.message : '';
  if (message.includes('unavailable') || message.includes('connect to sync'))
    return 'usability.backupOffline';
  if (message.includes('too large') || message.includes('safety limit') || message.includes('exceeds')) {
    return 'usability.backupTooLarge';
  }
  return 'usability.backupFailed';
}
