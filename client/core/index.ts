export * from './model/records';
export * from './model/tables';
export * from './model/reminderRules';
export * from './kernel/dateKeys';
export * from './kernel/orderKeys';
export * from './kernel/registry';
export * from './kernel/itemTypes';
export * from './kernel/workflows';
export * from './util/json';
export * from './util/crypto';
export * from './util/clock';
export * from './util/ulid';
export * from './util/locks';
export * from './db/localDatabase';
export * from './repo/stamp';
export * from './repo/revisions';
export * from './repo/actionLog';
export * from './repo/repositories';
export * from './platform';
export * from './update/desktopUpdate';
export { toBase64, fromBase64 } from './util/base64';
export * from './engine/context';
export * from './engine/handlers';
export * from './engine/commandBus';
export * from './engine/activity';
export * from './engine/engine';
export * from './ops/recovery';
export * from './ops/series';
export * from './ops/items';
export * from './ops/recurrence';
export * from './ops/links';
export { parseQuickDate, quickDateToIso, parseSomeday } from './text/quickDate';
export type { QuickDateResult, SomedayResult } from './text/quickDate';
export type { TimeOfDay } from './text/timeRules';
export { parseRecurrencePhrase } from './text/recurrencePhrase';
export type { RecurrencePhrase } from './text/recurrencePhrase';
export { cleanCaptureTitle, keepLeadingCapital } from './text/titleCleaning';
export {
  todayKey,
  dateKeyOf,
  tomorrowKey,
  weekendKey,
  nextWeekKey,
  nextMonthKey,
  inAnHourIso,
  isSameLocalDay,
  parseDateKey,
  weekdayName,
  formatMinutes,
} from './text/dayChoices';
export type { Instant } from './text/dayChoices';
export * from './text/classify';
export * from './text/richText';
export * from './sync/types';
export * from './sync/syncEngine';
export * from './accounts/accountKeys';
export * from './accounts/adoption';
export * from './accounts/scopeEngines';
export * from './db/blobDatabase';
export * from './files/blobCache';
export * from './ops/rowCommands';
export * from './ops/containers';
export * from './ops/rows';
export * from './ops/starter';
export * from './stores/predicates';
export { coalesceRuns, isDatabaseClosed } from './stores/tableState';
export * from './stores/projects';
export * from './stores/items';
export * from './stores/areas';
export * from './stores/headings';
export * from './stores/comments';
export * from './stores/attachments';
export * from './stores/assets';
export {
  ARCHIVE_TABLES,
  BACKUP_LIMITS,
  checkHierarchy,
  digestNamed,
  validateBackupManifest,
  validateRichTextDoc,
} from './backup/manifest';
export type { ArchiveRow, ArchiveTable, BackupFileEntry, BackupLimits, BackupManifest } from './backup/manifest';
export { blobByteSource, memoryByteSource } from './backup/byteSource';
export type { BackupInput, ByteSource } from './backup/byteSource';
export { readBackupArchive } from './backup/zipReader';
export type { ArchiveEntries, ArchiveEntry } from './backup/zipReader';
export { exportBackupBytes, writeBackup } from './backup/writeBackup';
export type { BackupFileSource, BackupProgress, FileBytes } from './backup/writeBackup';
export { openBackupArchive, previewBackup } from './backup/openArchive';
export type { BackupPreview, OpenedArchive } from './backup/openArchive';
export { restoreBackup } from './backup/restore';
export type { RestoreResult } from './backup/restore';
