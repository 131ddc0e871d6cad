/**
 * The Trash's lines from the deleted rows it read: one line per deletion
 * group, led by the row the rest of the group belongs to, newest first, in
 * sections by the local day of deletion.
 */
import { localDateKey, type DeletedRow, type DeletedRows, type SyncedRow, type TrashTableName } from '@core';
import type { TextKeyInput } from '@i18n';

export interface TrashEntry {
  key: string;
  table: TrashTableName;
  id: string;
  title: string;
  deletedAt: string;
  itemType?: string;
  itemId?: string;
  projectId?: string;
  alsoItems: number;
}

export interface TrashDay {
  day: string;
  title: string;
  entries: TrashEntry[];
}

/** The members of each table that name the row it belongs to. */
const OWNER_FIELDS: Readonly<Record<TrashTableName, readonly string[]>> = {
  areas: ['parentId'],
  projects: ['parentId', 'areaId'],
  headings: ['projectId'],
  items: ['parentId', 'projectId', 'areaId', 'headingId'],
  comments: ['itemId', 'parentId'],
  attachments: ['itemId', 'commentId'],
};

const textMember = (row: SyncedRow, name: string): string | undefined => {
  const value = (row as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : undefined;
};

function entryTitle(row: SyncedRow, untitled: string): string {
  for (const name of ['title', 'name', 'filename']) {
    const value = textMember(row, name);
    if (value !== undefined) return value.trim() || untitled;
  }
  return untitled;
}

function groupOf(row: SyncedRow): string | undefined {
  return row.deletionGroup ? row.deletionGroup : undefined;
}

/** The group's first row whose owners all lie outside the group, else its first row. */
function groupLead(members: readonly DeletedRow[]): DeletedRow {
  const ids = new Set(members.map(({ row }) => row.id));
  const lead = members.find(({ table, row }) =>
    OWNER_FIELDS[table].every((name) => {
      const owner = textMember(row, name);
      return owner === undefined || !ids.has(owner);
    }),
  );
  return lead ?? (members[0] as DeletedRow);
}

function toEntry({ table, row }: DeletedRow, alsoItems: number, untitled: string): TrashEntry {
  const entry: TrashEntry = {
    key: `${table}:${row.id}`,
    table,
    id: row.id,
    title: entryTitle(row, untitled),
    deletedAt: row.deletedAt ?? '',
    alsoItems,
  };
  const type = table === 'items' ? textMember(row, 'type') : undefined;
  if (type !== undefined) entry.itemType = type;
  const itemId = textMember(row, 'itemId');
  if (itemId !== undefined) entry.itemId = itemId;
  const projectId = table === 'headings' ? textMember(row, 'projectId') : undefined;
  if (projectId !== undefined) entry.projectId = projectId;
  return entry;
}

/** One entry per row without a group and per deletion group, newest deletion first. */
export function buildTrashEntries(read: DeletedRows, untitled: string): TrashEntry[] {
  const groups = new Map<string, DeletedRow[]>();
  for (const deleted of read.rows) {
    const group = groupOf(deleted.row);
    if (group === undefined) continue;
    const members = groups.get(group);
    if (members) members.push(deleted);
    else groups.set(group, [deleted]);
  }
  const entries: TrashEntry[] = [];
  const handled = new Set<string>();
  for (const deleted of read.rows) {
    const group = groupOf(deleted.row);
    if (group === undefined) {
      entries.push(toEntry(deleted, 0, untitled));
      continue;
    }
    if (handled.has(group)) continue;
    handled.add(group);
    const lead = groupLead(groups.get(group) ?? [deleted]);
    const counted = read.groupItems.get(group) ?? 0;
    entries.push(toEntry(lead, Math.max(0, lead.table === 'items' ? counted - 1 : counted), untitled));
  }
  return entries.sort((a, b) => (a.deletedAt < b.deletedAt ? 1 : a.deletedAt > b.deletedAt ? -1 : 0));
}

/** Consecutive entries deleted on one local day share a section. */
export function trashDays(entries: readonly TrashEntry[], titleOf: (day: string) => string): TrashDay[] {
  const days: TrashDay[] = [];
  for (const entry of entries) {
    const day = localDateKey(new Date(entry.deletedAt));
    const last = days.at(-1);
    if (last?.day === day) last.entries.push(entry);
    else days.push({ day, title: titleOf(day), entries: [entry] });
  }
  return days;
}

/** The place a restored entry's toast opens, when it has one. */
export type TrashTarget = { kind: 'item' | 'project' | 'area'; id: string };

export function trashEntryTarget(entry: TrashEntry): TrashTarget | undefined {
  switch (entry.table) {
    case 'items':
      return { kind: 'item', id: entry.id };
    case 'projects':
      return { kind: 'project', id: entry.id };
    case 'areas':
      return { kind: 'area', id: entry.id };
    case 'headings':
      return entry.projectId !== undefined ? { kind: 'project', id: entry.projectId } : undefined;
    case 'comments':
    case 'attachments':
      return entry.itemId !== undefined ? { kind: 'item', id: entry.itemId } : undefined;
  }
}

const KIND_KEYS: Readonly<Record<Exclude<TrashTableName, 'items'>, TextKeyInput>> = {
  projects: 'trash.project',
  headings: 'trash.heading',
  areas: 'trash.area',
  attachments: 'trash.file',
  comments: 'trash.comment',
};

/** The text key of the entry's kind line. */
export function trashKindKey(entry: TrashEntry): TextKeyInput {
  if (entry.table !== 'items') return KIND_KEYS[entry.table];
  return entry.itemType !== undefined ? `itemType.${entry.itemType}` : 'trash.item';
}
