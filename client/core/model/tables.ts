/** Every table of the local database, by name. */
export type TableName =
  | 'areas'
  | 'projects'
  | 'headings'
  | 'items'
  | 'comments'
  | 'attachments'
  | 'assets'
  | 'workflows'
  | 'conversations'
  | 'messages'
  | 'memories'
  | 'actions'
  | 'activity'
  | 'reminders'
  | 'revisions'
  | 'localFiles'
  | 'syncOutbox'
  | 'meta';

/** The 17 tables other than meta, in the order adoption copies them. */
export const ALL_TABLES: readonly Exclude<TableName, 'meta'>[] = Object.freeze([
  'areas',
  'projects',
  'headings',
  'items',
  'comments',
  'attachments',
  'assets',
  'workflows',
  'conversations',
  'messages',
  'memories',
  'actions',
  'activity',
  'reminders',
  'localFiles',
  'revisions',
  'syncOutbox',
] as const);

/** The tables whose rows sync, carry row bookkeeping and get outbox tickets. */
export const SYNCED_TABLES = Object.freeze([
  'areas',
  'projects',
  'headings',
  'items',
  'comments',
  'attachments',
  'assets',
  'workflows',
  'activity',
  'reminders',
] as const);
export type SyncedTableName = (typeof SYNCED_TABLES)[number];

/** The tables whose subtrees are soft-deleted and restored together. */
export const RECOVERY_TABLES = Object.freeze([
  'areas',
  'projects',
  'headings',
  'items',
  'comments',
  'attachments',
  'assets',
] as const);
export type RecoveryTableName = (typeof RECOVERY_TABLES)[number];

/**
 * The tables ticketed when the outbox was introduced at schema version 12
 * (headings came later, at version 13).
 */
export const V12_TICKET_TABLES: readonly Exclude<SyncedTableName, 'headings'>[] = Object.freeze([
  'areas',
  'projects',
  'items',
  'comments',
  'attachments',
  'assets',
  'workflows',
  'activity',
  'reminders',
] as const);

const syncedTableSet: ReadonlySet<string> = new Set(SYNCED_TABLES);

export function isSyncedTable(name: unknown): name is SyncedTableName {
  return typeof name === 'string' && syncedTableSet.has(name);
}
