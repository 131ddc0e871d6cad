/**
 * The local database of one account or workspace: 18 tables over IndexedDB
 * (through Dexie), created at schema version 14 or upgraded from an older one.
 */

import { Dexie, type Table, type Transaction } from 'dexie';
import type {
  ActionRecord,
  ActivityEvent,
  Area,
  Asset,
  Attachment,
  Comment,
  Heading,
  Item,
  LocalFile,
  MetaEntry,
  OpaqueRow,
  OutboxTicket,
  PersonalReminder,
  Project,
  Revision,
} from '../model/records';
import { V12_TICKET_TABLES } from '../model/tables';
import { randomUuid } from '../util/crypto';
import { type ItemOrderWatch, watchItemOrders } from './itemOrderWrites';
import { OPEN_DAY, openDayIndex, openDayOf, withOpenDay } from './openDayIndex';
import { transactionReads } from './transactionReads';
import { trackWrites, type WriteTracker } from './writeTracking';

export const DEFAULT_DATABASE_NAME = 'corvane';
export const CURRENT_SCHEMA_VERSION = 14;
/** Rows fetched per step while the version-12 upgrade tickets existing rows. */
export const UPGRADE_TICKET_SLICE = 500;

interface SchemaVersion {
  version: number;
  stores: Record<string, string>;
  upgrade?: (tx: Transaction) => Promise<void>;
}

/** Every area without a parent member gets parentId null. */
async function fillAreaParents(tx: Transaction): Promise<void> {
  await tx
    .table<Area, string>('areas')
    .toCollection()
    .modify((area) => {
      if (area.parentId === undefined) area.parentId = null;
    });
}

/** Tickets every existing row with a non-empty updatedAt, so it is pushed at the next sync. */
async function ticketExistingRows(tx: Transaction): Promise<void> {
  const outbox = tx.table<OutboxTicket, string>('syncOutbox');
  for (const table of V12_TICKET_TABLES) {
    const rows = tx.table<{ id: string; updatedAt?: unknown }, string>(table);
    const keys = await rows.toCollection().primaryKeys();
    for (let start = 0; start < keys.length; start += UPGRADE_TICKET_SLICE) {
      const slice = await rows.bulkGet(keys.slice(start, start + UPGRADE_TICKET_SLICE));
      const tickets: OutboxTicket[] = [];
      for (const row of slice) {
        if (row && typeof row.updatedAt === 'string' && row.updatedAt !== '') {
          tickets.push({ id: `${table}:${row.id}`, table, recordId: row.id, version: randomUuid() });
        }
      }
      if (tickets.length > 0) await outbox.bulkPut(tickets);
    }
  }
}

/** Keys every open dated item in the index of open days. */
async function indexOpenDays(tx: Transaction): Promise<void> {
  const items = tx.table<Item, string>('items');
  const dated = await items.filter((row) => openDayOf(row) !== null).toArray();
  if (dated.length > 0) await items.bulkPut(dated.map(withOpenDay));
}

const ITEM_INDEXES_V13 =
  'id, projectId, areaId, parentId, state, scheduledFor, [projectId+state], order, deletedAt, headingId';

/** The schema versions; each names only the tables it adds or changes. */
export const SCHEMA_VERSIONS: readonly SchemaVersion[] = Object.freeze<SchemaVersion[]>([
  {
    version: 1,
    stores: {
      areas: 'id, order, deletedAt',
      projects: 'id, areaId, parentId, order, deletedAt',
      items: 'id, projectId, areaId, parentId, state, scheduledFor, [projectId+state], order, deletedAt',
      workflows: 'id',
      conversations: 'id, updatedAt',
      messages: 'id, conversationId, createdAt',
      memories: 'id, scope, [scope+scopeId], key',
      actions: 'id, transactionId, createdAt',
    },
  },
  { version: 2, stores: { meta: 'key' } },
  { version: 3, stores: { areas: 'id, parentId, order, deletedAt' }, upgrade: fillAreaParents },
  { version: 4, stores: { comments: 'id, itemId, parentId, authorId, createdAt, deletedAt' } },
  { version: 5, stores: { attachments: 'id, itemId, commentId, status, createdAt, deletedAt' } },
  { version: 6, stores: { assets: 'id, projectId, areaId, kind, status, deletedAt' } },
  { version: 7, stores: { activity: 'id, subjectId, [subjectType+subjectId], createdAt, deletedAt' } },
  { version: 8, stores: { localFiles: 'id' } },
  { version: 9, stores: { localFiles: 'id, size' } },
  { version: 10, stores: { reminders: 'id, itemId, scopeId, at, updatedAt, deletedAt' } },
  { version: 11, stores: { revisions: 'id, recordId, [sourceTable+recordId+createdAt], createdAt' } },
  { version: 12, stores: { syncOutbox: 'id, table, recordId' }, upgrade: ticketExistingRows },
  {
    version: 13,
    stores: {
      headings: 'id, projectId, order, deletedAt',
      items: ITEM_INDEXES_V13,
    },
  },
  {
    version: 14,
    stores: { items: `${ITEM_INDEXES_V13}, ${OPEN_DAY}, completedAt` },
    upgrade: indexOpenDays,
  },
]);

/**
 * Declares the schema versions up to `upTo` on a Dexie instance. A new
 * database is created directly in the last layout; an older one runs the
 * upgrade steps of the versions it lacks, in order.
 */
export function declareSchema(db: Dexie, upTo: number = CURRENT_SCHEMA_VERSION): void {
  for (const step of SCHEMA_VERSIONS) {
    if (step.version > upTo) break;
    const version = db.version(step.version).stores(step.stores);
    if (step.upgrade) version.upgrade(step.upgrade);
  }
}

export class LocalDatabase extends Dexie {
  declare areas: Table<Area, string>;
  declare projects: Table<Project, string>;
  declare headings: Table<Heading, string>;
  declare items: Table<Item, string>;
  declare comments: Table<Comment, string>;
  declare attachments: Table<Attachment, string>;
  declare assets: Table<Asset, string>;
  declare workflows: Table<OpaqueRow, string>;
  declare conversations: Table<OpaqueRow, string>;
  declare messages: Table<OpaqueRow, string>;
  declare memories: Table<OpaqueRow, string>;
  declare actions: Table<ActionRecord, string>;
  declare activity: Table<ActivityEvent, string>;
  declare reminders: Table<PersonalReminder, string>;
  declare revisions: Table<Revision, string>;
  declare localFiles: Table<LocalFile, string>;
  declare syncOutbox: Table<OutboxTicket, string>;
  declare meta: Table<MetaEntry, string>;

  /** Follows which rows each command or sync step writes. */
  readonly writes: WriteTracker;
  /** Follows which item rows are written, for the placement of items. */
  readonly itemOrders: ItemOrderWatch;

  constructor(name: string = DEFAULT_DATABASE_NAME) {
    super(name);
    declareSchema(this);
    // Below every other middleware: the index's member is set on each item written and taken off
    // each item read.
    this.use(openDayIndex('items'));
    // A row read or written once in a transaction is not read from the store again in it.
    this.use(transactionReads());
    this.writes = trackWrites(this);
    this.itemOrders = watchItemOrders(this);
  }
}
