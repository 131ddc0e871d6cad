/** Text revisions: saved versions of the rich-text bodies of items and comments. */

import { Dexie } from 'dexie';
import type { LocalDatabase } from '../db/localDatabase';
import { writeTransaction } from '../db/writeTransaction';
import type { RevisionReason, RevisionSourceTable, Revision, RichTextDoc } from '../model/records';
import { sha256Hex } from '../util/crypto';
import { compactJson, deepCopy, isPlainObject } from '../util/json';

/** An edit revision is saved at most once per record within this span after its last revision. */
export const EDIT_REVISION_SPAN_MS = 60_000;

export interface RevisionSource {
  id: string;
  updatedAt?: unknown;
  body?: unknown;
}

/**
 * Saves the row's body as a revision, inside the caller's transaction when
 * one covers `revisions`. An identical body is saved once per record; an
 * "edit" is skipped within a minute of the record's last revision. Returns
 * the revision written, or undefined.
 */
export async function recordRevision(
  db: LocalDatabase,
  sourceTable: RevisionSourceTable,
  row: RevisionSource,
  reason: RevisionReason,
  now: string = new Date().toISOString(),
): Promise<Revision | undefined> {
  const body = row.body;
  if (!isPlainObject(body)) return undefined;
  return writeTransaction(db, [db.revisions], async () => {
    if (reason === 'edit') {
      const newest = await db.revisions
        .where('[sourceTable+recordId+createdAt]')
        .between([sourceTable, row.id, Dexie.minKey], [sourceTable, row.id, Dexie.maxKey])
        .last();
      if (newest && Date.parse(now) - Date.parse(newest.createdAt) < EDIT_REVISION_SPAN_MS) return undefined;
    }
    const id = `${row.id}:${sha256Hex(compactJson(body))}`;
    if ((await db.revisions.get(id)) !== undefined) return undefined;
    const revision: Revision = {
      id,
      recordId: row.id,
      sourceTable,
      body: deepCopy(body) as RichTextDoc,
      sourceUpdatedAt: typeof row.updatedAt === 'string' ? row.updatedAt : now,
      createdAt: now,
      updatedAt: now,
      reason,
    };
    await db.revisions.put(revision);
    return revision;
  });
}
