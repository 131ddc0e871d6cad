/**
 * Orders a push so that parents precede their children and cuts it into request-sized batches,
 * all before anything is sent.
 */
import type { SyncChange } from '@core';
import { SyncHttpError } from './syncHttpError';

/** Parent tables before child tables. */
export const PUSH_TABLE_ORDER = Object.freeze([
  'workflows',
  'areas',
  'projects',
  'headings',
  'items',
  'comments',
  'attachments',
  'assets',
  'activity',
  'reminders',
] as const);

export const BATCH_MAX_CHANGES = 500;
export const BATCH_MAX_BYTES = 3_500_000;
/** The bytes of `{"changes":[` and `]}` around the changes. */
const BATCH_FRAME_BYTES = 16;

export interface BatchPlan {
  changes: SyncChange[];
  /** The JSON text of each change, as it goes on the wire. */
  texts: string[];
}

export interface SplitOptions {
  /** Told about changes whose parents loop; they go out after the others. */
  onCycle?: (changes: SyncChange[]) => void;
}

const utf8 = new TextEncoder();
let scratch = new Uint8Array(1 << 16);

/** The UTF-8 byte length of the text, encoded into one reused buffer. */
function utf8Length(text: string): number {
  if (scratch.length < text.length * 3) scratch = new Uint8Array(text.length * 3);
  return utf8.encodeInto(text, scratch).written;
}

function parentKey(change: SyncChange): string {
  const data = change.data;
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return '';
  const parent = (data as Record<string, unknown>).parentId;
  return typeof parent === 'string' ? parent : '';
}

/** One table's changes, parents before children, level by level; the rest are left over. */
function orderTable(changes: SyncChange[]): { ordered: SyncChange[]; looped: SyncChange[] } {
  const ids = new Set(changes.map((change) => change.id));
  const children = new Map<string, SyncChange[]>();
  const ordered: SyncChange[] = [];
  for (const change of changes) {
    const parent = parentKey(change);
    if (parent !== '' && ids.has(parent)) {
      const siblings = children.get(parent);
      if (siblings) siblings.push(change);
      else children.set(parent, [change]);
    } else {
      ordered.push(change);
    }
  }
  for (let index = 0; index < ordered.length; index += 1) {
    const below = children.get((ordered[index] as SyncChange).id);
    if (below) {
      children.delete((ordered[index] as SyncChange).id);
      ordered.push(...below);
    }
  }
  if (ordered.length === changes.length) return { ordered, looped: [] };
  const placed = new Set(ordered);
  return { ordered, looped: changes.filter((change) => !placed.has(change)) };
}

export function planSyncBatches(changes: readonly SyncChange[], options: SplitOptions = {}): BatchPlan[] {
  const byTable = new Map<string, SyncChange[]>(PUSH_TABLE_ORDER.map((table) => [table, []]));
  for (const change of changes) {
    const list = byTable.get(change.table);
    if (!list) throw new SyncHttpError(400, 'Unsupported sync table');
    list.push(change);
  }
  const ordered: SyncChange[] = [];
  const looped: SyncChange[] = [];
  for (const list of byTable.values()) {
    const table = orderTable(list);
    ordered.push(...table.ordered);
    looped.push(...table.looped);
  }
  if (looped.length > 0) {
    const inputOrder = new Map(changes.map((change, index) => [change, index]));
    looped.sort((a, b) => (inputOrder.get(a) ?? 0) - (inputOrder.get(b) ?? 0));
    options.onCycle?.(looped);
    ordered.push(...looped);
  }

  const batches: BatchPlan[] = [];
  let current: BatchPlan = { changes: [], texts: [] };
  let total = BATCH_FRAME_BYTES;
  for (const change of ordered) {
    const text = JSON.stringify(change);
    const size = utf8Length(text) + 1;
    if (size > BATCH_MAX_BYTES) throw new SyncHttpError(413, 'One record exceeds the sync size limit');
    if (
      current.changes.length > 0 &&
      (current.changes.length >= BATCH_MAX_CHANGES || total + size > BATCH_MAX_BYTES)
    ) {
      batches.push(current);
      current = { changes: [], texts: [] };
      total = BATCH_FRAME_BYTES;
    }
    current.changes.push(change);
    current.texts.push(text);
    total += size;
  }
  if (current.changes.length > 0 || batches.length === 0) batches.push(current);
  return batches;
}

/** The push's batches in sending order; an empty push gives one empty batch. */
export function splitSyncBatches(changes: readonly SyncChange[], options: SplitOptions = {}): SyncChange[][] {
  return planSyncBatches(changes, options).map((batch) => batch.changes);
}
