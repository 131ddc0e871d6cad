/**
 * The older JSON backup (version 1): one document of rows without file
 * bytes. Nothing writes it any more; it is checked row by row with the
 * archive's record rules and merged through the repositories, as local
 * edits are, so that the next sync sends the restored rows on.
 */

import type { EngineContext } from '../engine/context';
import type { SyncedRow } from '../model/records';
import type { Repository } from '../repo/repositories';
import { isPlainObject } from '../util/json';
import { ARCHIVE_TABLES, type ArchiveRow, type ArchiveTable, checkReferences, checkRow } from './manifest';

export type LegacyTable = Extract<
  ArchiveTable,
  'areas' | 'projects' | 'headings' | 'items' | 'comments' | 'attachments'
>;

/** The lists of a legacy backup: the archive's first six tables, in the same order. */
export const LEGACY_TABLES: readonly LegacyTable[] = Object.freeze(
  ARCHIVE_TABLES.slice(0, 6) as LegacyTable[],
);

const REQUIRED_LISTS: readonly LegacyTable[] = ['areas', 'projects', 'items'];

/** The most rows of one list. */
export const LEGACY_LIST_LIMIT = 100_000;

/** How far past the device's clock a row's change time may lie. */
export const LEGACY_CLOCK_SKEW_MS = 5 * 60 * 1000;

export interface LegacyBackup {
  version: 1;
  exportedAt?: string;
  areas: ArchiveRow[];
  projects: ArchiveRow[];
  items: ArchiveRow[];
  headings?: ArchiveRow[] | null;
  comments?: ArchiveRow[] | null;
  attachments?: ArchiveRow[] | null;
}

export interface LegacyRestoreResult {
  imported: number;
}

const EXACT_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

function legacyError(reason: string): Error {
  return new Error(`backup: ${reason}`);
}

const invalidRecord = (): Error => legacyError('invalid or duplicate record');

/**
 * A change time in the exact form the system writes ("2026-01-02T03:04:05.678Z",
 * a real calendar instant) and not beyond the device's clock and its skew: a
 * far-future stamp would win every later merge on every device.
 */
function isAcceptedChangeTime(value: unknown, nowMs: number): boolean {
  if (typeof value !== 'string' || !EXACT_INSTANT.test(value)) return false;
  const time = Date.parse(value);
  if (Number.isNaN(time) || new Date(time).toISOString() !== value) return false;
  return time <= nowMs + LEGACY_CLOCK_SKEW_MS;
}

function listOf(doc: Record<string, unknown>, table: LegacyTable): unknown[] {
  const list = doc[table];
  if (list === undefined || list === null) return [];
  if (!Array.isArray(list) || list.length > LEGACY_LIST_LIMIT) throw legacyError('invalid record list');
  return list;
}

/**
 * Checks a parsed legacy backup whole: its shape, every row by the record
 * rules of the archive, a change time no later than `nowMs` plus the skew,
 * and the owners and parent chains between the rows. Raises on the first
 * fault; every fault of a row reads "backup: invalid or duplicate record".
 */
export function validateLegacyBackup(doc: unknown, nowMs: number = Date.now()): asserts doc is LegacyBackup {
  if (!isPlainObject(doc)) throw legacyError('not an object');
  if (doc.version !== 1) throw legacyError(`unsupported version ${String(doc.version)}`);
  if (REQUIRED_LISTS.some((table) => !Array.isArray(doc[table]))) {
    throw legacyError('missing areas/projects/items arrays');
  }
  const tables = Object.fromEntries(ARCHIVE_TABLES.map((table) => [table, []])) as unknown as Record<
    ArchiveTable,
    ArchiveRow[]
  >;
  for (const table of LEGACY_TABLES) {
    const rows = listOf(doc, table);
    const seen = new Set<string>();
    for (const row of rows) {
      try {
        checkRow(table, row, seen, { allowDeleted: true });
      } catch {
        throw invalidRecord();
      }
      if (!isAcceptedChangeTime(row.updatedAt, nowMs)) throw invalidRecord();
    }
    tables[table] = rows as ArchiveRow[];
  }
  try {
    checkReferences(tables);
  } catch {
    throw invalidRecord();
  }
}

function repositoryOf(ctx: EngineContext, table: LegacyTable): Repository<SyncedRow> {
  return ctx[table] as unknown as Repository<SyncedRow>;
}

/**
 * Validates the document, then merges it in one transaction inside the
 * database's write queue: a row is written when there is no local row of
 * its id or the backup's `updatedAt` is later (as text) than the local one.
 * A failure midway rolls the whole merge back.
 */
export async function restoreLegacyBackup(ctx: EngineContext, doc: unknown): Promise<LegacyRestoreResult> {
  validateLegacyBackup(doc, Date.parse(ctx.clock.nowIso()));
  const db = ctx.db;
  return ctx.runMutation(() =>
    db.transaction('rw', db.tables, async () => {
      let imported = 0;
      for (const table of LEGACY_TABLES) {
        const repository = repositoryOf(ctx, table);
        for (const row of (doc[table] ?? []) as ArchiveRow[]) {
          const local = (await repository.get(row.id)) as Record<string, unknown> | undefined;
          if (local !== undefined) {
            const localTime = local.updatedAt;
            if (typeof localTime !== 'string' || !((row.updatedAt as string) > localTime)) continue;
          }
          await repository.put(row as unknown as SyncedRow);
          imported += 1;
        }
      }
      return { imported };
    }),
  );
}
