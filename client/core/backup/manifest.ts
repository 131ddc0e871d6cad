/**
 * The backup archive's manifest: its tables, limits and every rule a
 * manifest must meet, checked by the writer on its own manifest and by the
 * reader on every manifest it opens.
 */

import { isValidPersonalReminder } from '../model/reminderRules';
import { hasOwn, isPlainObject } from '../util/json';

/** The tables an archive holds, in the order of the manifest and of every pass over them. */
export const ARCHIVE_TABLES = Object.freeze([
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
  'activity',
  'reminders',
  'revisions',
] as const);
export type ArchiveTable = (typeof ARCHIVE_TABLES)[number];

export interface BackupLimits {
  /** The most file bytes one archive carries, and the largest single file. */
  bytes: number;
  /** The largest manifest.json. */
  manifest: number;
  /** The most file entries of a manifest. */
  files: number;
  /** The most rows over all tables of a manifest. */
  records: number;
}

export const BACKUP_LIMITS: Readonly<BackupLimits> = Object.freeze({
  bytes: 536_870_912,
  manifest: 16_777_216,
  files: 20_000,
  records: 100_000,
});

/** The largest archive: every file byte allowed plus the largest manifest. */
export function archiveSizeLimit(limits: BackupLimits = BACKUP_LIMITS): number {
  return limits.bytes + limits.manifest;
}

export const ARCHIVE_FORMAT = 'corvane-quoma-archive';
export const ARCHIVE_VERSION = 2;

export type ArchiveRow = Record<string, unknown> & { id: string };

export interface BackupFileEntry {
  id: string;
  kind: 'attachments' | 'assets';
  path: string;
  checksum: string;
  size: number;
  mime: string;
}

export interface BackupManifest {
  format: typeof ARCHIVE_FORMAT;
  version: typeof ARCHIVE_VERSION;
  exportedAt: string;
  tables: Record<ArchiveTable, ArchiveRow[]>;
  files: BackupFileEntry[];
}

/** Every failure the archive code raises itself reads "Backup: " and its reason. */
export function backupError(reason: string): Error {
  return new Error(`Backup: ${reason}`);
}

const DIGEST = /^[0-9a-f]{64}$/;
const CHECKSUM_PREFIX = 'sha256:';

export function isDigest(value: unknown): value is string {
  return typeof value === 'string' && DIGEST.test(value);
}

/** The digest a row's checksum names: its text after a leading "sha256:", else the whole text. */
export function digestNamed(checksum: unknown): string {
  if (typeof checksum !== 'string') return '';
  return checksum.startsWith(CHECKSUM_PREFIX) ? checksum.slice(CHECKSUM_PREFIX.length) : checksum;
}

export function blobPath(digest: string): string {
  return `blobs/${digest}`;
}

const RECORD_ID = /^[a-zA-Z0-9:_-]{1,200}$/;
const UNSAFE_MEMBERS = ['__proto__', 'constructor', 'prototype'];
const DATE_MEMBERS = ['createdAt', 'deletedAt', 'scheduledFor', 'dueAt', 'startAt', 'endAt'];
const ISO_DATE_OR_TIME = /^\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

const REQUIRED_TEXT: Partial<Record<ArchiveTable, readonly string[]>> = {
  items: ['title', 'type', 'state', 'order'],
  areas: ['name', 'order'],
  projects: ['name', 'order'],
  headings: ['projectId', 'title', 'order'],
  attachments: ['filename', 'mime', 'checksum'],
  assets: ['kind', 'mime', 'checksum'],
};

/** Tables an older archive may lack; they read as empty. */
const OPTIONAL_TABLES: readonly ArchiveTable[] = ['reminders', 'revisions', 'headings'];

const RICH_TEXT_MAX_DEPTH = 128;
const RICH_TEXT_MAX_VALUES = 50_000;
const FORBIDDEN_ATTRIBUTES = ['__proto__', 'constructor', 'prototype', 'srcdoc'];
const UNSAFE_URL_SCHEME = /^(?:javascript|vbscript|file):/i;
const SAFE_DATA_URL = /^data:image\/(?:png|jpeg|gif|webp);base64,/i;

function parsesAsDate(value: unknown): boolean {
  return typeof value === 'string' && !Number.isNaN(Date.parse(value));
}

function isSet(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

/**
 * A URL as a browser would read its scheme: leading spaces and control
 * characters dropped and tabs and line ends removed, since a browser
 * ignores them too ("java\nscript:" runs as script).
 */
function schemeView(url: string): string {
  let start = 0;
  while (start < url.length && url.charCodeAt(start) <= 0x20) start += 1;
  return url.slice(start).replace(/[\t\n\r]/g, '');
}

/** Checks one rich-text document for shape and safety; raises on the first fault. */
export function validateRichTextDoc(doc: unknown): void {
  const stack: [unknown, number][] = [[doc, 0]];
  let visited = 0;
  while (stack.length > 0) {
    const [value, depth] = stack.pop() as [unknown, number];
    visited += 1;
    if (!isPlainObject(value) || depth > RICH_TEXT_MAX_DEPTH || visited > RICH_TEXT_MAX_VALUES) {
      throw backupError('invalid rich text');
    }
    if (typeof value.type !== 'string' || (hasOwn(value, 'text') && typeof value.text !== 'string')) {
      throw backupError('invalid rich text node');
    }
    if (hasOwn(value, 'content')) {
      if (!Array.isArray(value.content)) throw backupError('invalid rich text content');
      for (const child of value.content) stack.push([child, depth + 1]);
    }
    if (hasOwn(value, 'marks')) {
      if (!Array.isArray(value.marks)) throw backupError('invalid rich text marks');
      for (const mark of value.marks) stack.push([mark, depth + 1]);
    }
    if (hasOwn(value, 'attrs') && value.attrs !== null) checkAttributes(value.attrs);
  }
}

function checkAttributes(attrs: unknown): void {
  if (!isPlainObject(attrs)) throw backupError('invalid rich text attributes');
  for (const name of Object.keys(attrs)) {
    if (/^on/i.test(name) || FORBIDDEN_ATTRIBUTES.includes(name)) {
      throw backupError('unsafe rich text attribute');
    }
    const value = attrs[name];
    if ((name === 'href' || name === 'src') && typeof value === 'string') {
      const url = schemeView(value);
      if (UNSAFE_URL_SCHEME.test(url)) throw backupError('unsafe rich text URL');
      if (/^data:/i.test(url) && !SAFE_DATA_URL.test(url)) throw backupError('unsafe embedded content');
    }
  }
}

/** Checks the parent chains of one table's rows: no cycle, no parent outside the list. */
export function checkHierarchy(rows: readonly Record<string, unknown>[]): void {
  const byId = new Map<unknown, Record<string, unknown>>();
  for (const row of rows) byId.set(row.id, row);
  const reachesRoot = new Set<unknown>();
  for (const row of rows) {
    const walk = new Set<unknown>();
    let current: Record<string, unknown> | undefined = row;
    while (current !== undefined && !reachesRoot.has(current.id)) {
      if (walk.has(current.id)) throw backupError('hierarchy contains a cycle');
      walk.add(current.id);
      const parentId: unknown = current.parentId;
      if (parentId === null || parentId === undefined) break;
      const parent = typeof parentId === 'string' ? byId.get(parentId) : undefined;
      if (parent === undefined) throw backupError('parent missing');
      current = parent;
    }
    for (const id of walk) reachesRoot.add(id);
  }
}

export interface RowRules {
  /** Older backups carry soft-deleted rows; an archive never does. */
  allowDeleted?: boolean;
}

/** Checks one row of a table by the record rules; raises on the first broken. */
export function checkRow(
  table: ArchiveTable,
  row: unknown,
  seen: Set<string>,
  rules: RowRules = {},
): asserts row is ArchiveRow {
  if (!isPlainObject(row) || typeof row.id !== 'string' || !RECORD_ID.test(row.id) || seen.has(row.id)) {
    throw backupError(`invalid or duplicate record in ${table}`);
  }
  seen.add(row.id);
  if (hasOwn(row, 'updatedAt') && !parsesAsDate(row.updatedAt)) throw backupError('invalid record timestamp');
  if (UNSAFE_MEMBERS.some((name) => hasOwn(row, name))) throw backupError('unsafe record');
  for (const name of DATE_MEMBERS) {
    if (hasOwn(row, name) && row[name] !== null && row[name] !== undefined && !parsesAsDate(row[name])) {
      throw backupError('invalid date');
    }
  }
  for (const field of REQUIRED_TEXT[table] ?? []) {
    if (typeof row[field] !== 'string') throw backupError(`invalid ${table}.${field}`);
  }
  if (hasOwn(row, 'body') && row.body !== null && row.body !== undefined) validateRichTextDoc(row.body);
  if (hasOwn(row, 'tags') && row.tags !== null && row.tags !== undefined) {
    if (!Array.isArray(row.tags) || row.tags.some((tag) => typeof tag !== 'string')) {
      throw backupError('invalid tags');
    }
  }
  if (table === 'reminders' && !isValidPersonalReminder(row)) throw backupError('invalid personal reminder');
  if (
    !rules.allowDeleted &&
    hasOwn(row, 'deletedAt') &&
    row.deletedAt !== null &&
    row.deletedAt !== undefined
  ) {
    throw backupError('archive contains deleted records');
  }
}

function checkFileEntries(
  files: unknown[],
  tables: Record<ArchiveTable, ArchiveRow[]>,
  limits: BackupLimits,
): BackupFileEntry[] {
  if (files.length > limits.files) throw backupError('too many files');
  const rowsOf = {
    attachments: new Map(tables.attachments.map((row) => [row.id, row])),
    assets: new Map(tables.assets.map((row) => [row.id, row])),
  };
  const ids = new Set<string>();
  for (const entry of files) {
    if (
      !isPlainObject(entry) ||
      (entry.kind !== 'attachments' && entry.kind !== 'assets') ||
      typeof entry.id !== 'string' ||
      ids.has(entry.id) ||
      !isDigest(entry.checksum) ||
      entry.path !== blobPath(entry.checksum) ||
      !Number.isInteger(entry.size) ||
      (entry.size as number) < 0 ||
      (entry.size as number) > limits.bytes ||
      typeof entry.mime !== 'string' ||
      entry.mime.length > 255
    ) {
      throw backupError('invalid file manifest');
    }
    ids.add(entry.id);
    const row = rowsOf[entry.kind].get(entry.id);
    if (
      row === undefined ||
      row.size !== entry.size ||
      digestNamed(row.checksum) !== entry.checksum ||
      row.mime !== entry.mime
    ) {
      throw backupError('file metadata mismatch');
    }
  }
  for (const kind of ['attachments', 'assets'] as const) {
    for (const row of tables[kind]) if (!ids.has(row.id)) throw backupError(`missing file for ${kind}`);
  }
  return files as BackupFileEntry[];
}

function idsOf(rows: readonly ArchiveRow[]): Set<string> {
  return new Set(rows.map((row) => row.id));
}

/** Exactly one of the two members is set, and it names a row of its set. */
function oneOwner(row: ArchiveRow, first: [string, Set<string>], second: [string, Set<string>]): boolean {
  const a = row[first[0]];
  const b = row[second[0]];
  if (isSet(a) === isSet(b)) return false;
  return isSet(a) ? first[1].has(a) : second[1].has(b as string);
}

/** Checks that owners, parents, areas and projects named by the rows are rows of the same set. */
export function checkReferences(tables: Record<ArchiveTable, ArchiveRow[]>): void {
  const items = idsOf(tables.items);
  const comments = idsOf(tables.comments);
  const projects = idsOf(tables.projects);
  const areas = idsOf(tables.areas);
  for (const row of tables.attachments) {
    if (!oneOwner(row, ['itemId', items], ['commentId', comments]))
      throw backupError('attachment owner missing');
  }
  for (const row of tables.assets) {
    if (!oneOwner(row, ['projectId', projects], ['areaId', areas])) throw backupError('asset owner missing');
  }
  checkHierarchy(tables.areas);
  checkHierarchy(tables.projects);
  checkHierarchy(tables.items);
  for (const row of [...tables.projects, ...tables.items]) {
    if (isSet(row.areaId) && !areas.has(row.areaId)) throw backupError('area missing');
  }
  for (const row of tables.items) {
    if (isSet(row.projectId) && !projects.has(row.projectId)) throw backupError('project missing');
  }
  for (const row of tables.comments) {
    if (typeof row.itemId !== 'string' || !items.has(row.itemId)) throw backupError('comment owner missing');
  }
  for (const row of tables.headings) {
    if (typeof row.projectId !== 'string' || !projects.has(row.projectId)) {
      throw backupError('heading project missing');
    }
  }
}

/**
 * Checks a parsed manifest rule by rule and returns it with the tables an
 * older archive may lack filled in as empty lists; raises on the first rule
 * broken.
 */
export function validateBackupManifest(value: unknown, limits: BackupLimits = BACKUP_LIMITS): BackupManifest {
  if (!isPlainObject(value)) throw backupError('invalid manifest');
  if (
    value.format !== ARCHIVE_FORMAT ||
    value.version !== ARCHIVE_VERSION ||
    !hasOwn(value, 'tables') ||
    value.tables === undefined ||
    !Array.isArray(value.files)
  ) {
    throw backupError('unsupported archive');
  }
  if (
    typeof value.exportedAt !== 'string' ||
    !ISO_DATE_OR_TIME.test(value.exportedAt) ||
    !parsesAsDate(value.exportedAt)
  ) {
    throw backupError('invalid export date');
  }
  if (!isPlainObject(value.tables)) throw backupError('invalid table set');
  const given: Record<string, unknown> = { ...value.tables };
  for (const table of OPTIONAL_TABLES) if (!hasOwn(given, table)) given[table] = [];
  const names = Object.keys(given);
  if (names.length !== ARCHIVE_TABLES.length || !ARCHIVE_TABLES.every((table) => hasOwn(given, table))) {
    throw backupError('invalid table set');
  }
  const tables = {} as Record<ArchiveTable, ArchiveRow[]>;
  let records = 0;
  for (const table of ARCHIVE_TABLES) {
    const rows = given[table];
    if (!Array.isArray(rows)) throw backupError('too many records');
    records += rows.length;
    if (records > limits.records) throw backupError('too many records');
    const seen = new Set<string>();
    for (const row of rows) checkRow(table, row, seen);
    tables[table] = rows as ArchiveRow[];
  }
  const files = checkFileEntries(value.files, tables, limits);
  checkReferences(tables);
  return {
    format: ARCHIVE_FORMAT,
    version: ARCHIVE_VERSION,
    exportedAt: value.exportedAt,
    tables,
    files,
  };
}
