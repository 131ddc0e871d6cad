/**
 * Repositories: every local write of a synced row goes through one. A write
 * stamps the row, leaves an outbox ticket for the sync and, for item and
 * comment bodies, saves the body being replaced as a text revision, all in
 * one transaction.
 */

import { Dexie, type IndexableType, type Table } from 'dexie';
import type { LocalDatabase } from '../db/localDatabase';
import type {
  ActivityEvent,
  Area,
  Asset,
  Attachment,
  Comment,
  Heading,
  Item,
  OutboxTicket,
  PersonalReminder,
  Project,
  SyncedRow,
} from '../model/records';
import type { SyncedTableName } from '../model/tables';
import { type Clock, systemClock } from '../util/clock';
import { randomUuid } from '../util/crypto';
import { compactJson, deepCopy, hasOwn, setOwn } from '../util/json';
import { ActionLog } from './actionLog';
import { writeTransaction } from '../db/writeTransaction';
import { recordRevision } from './revisions';
import { stampRow } from './stamp';

export interface RepositoryOptions {
  /** The wall clock for hard-delete tombstones and edit revisions. */
  wallClock?: Clock;
  /** The source of ticket versions. */
  newVersion?: () => string;
}

/** A row without `deletedAt` (or with an empty one). */
export function isLive(row: { deletedAt?: unknown }): boolean {
  return !row.deletedAt;
}

function orderText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A stable sort by a text member, compared code unit by code unit. */
export function sortByText<T>(rows: T[], name: string): T[] {
  return rows.sort((a, b) => {
    const x = orderText((a as Record<string, unknown>)[name]);
    const y = orderText((b as Record<string, unknown>)[name]);
    return x < y ? -1 : x > y ? 1 : 0;
  });
}

/**
 * Waits for requests issued together in one transaction and raises the first failure in the order
 * given (a failed request aborts the transaction, so the ones after it fail too; every failure is
 * handled). The answer is the store's own kind of promise: code that awaits it goes on inside its
 * transaction, as after awaiting a single request, where a chain of native promises over several
 * requests at once can lose the transaction and let it commit under the code that follows.
 */
export function settledInOrder(requests: readonly PromiseLike<unknown>[]): Promise<void> {
  const outcomes = requests.map((request) =>
    Dexie.Promise.resolve(request).then(
      () => undefined,
      (error: unknown) => ({ error }),
    ),
  );
  return Dexie.Promise.all(outcomes).then((settled) => {
    const failed = settled.find((outcome) => outcome !== undefined);
    if (failed !== undefined) throw failed.error;
  });
}

function ticketId(table: string, recordId: string): string {
  return `${table}:${recordId}`;
}

export class Repository<T extends SyncedRow> {
  protected readonly table: Table<T, string>;
  private readonly wallClock: Clock;
  private readonly newVersion: () => string;

  constructor(
    protected readonly db: LocalDatabase,
    readonly tableName: SyncedTableName,
    options: RepositoryOptions = {},
  ) {
    this.table = db.table<T, string>(tableName);
    this.wallClock = options.wallClock ?? systemClock;
    this.newVersion = options.newVersion ?? randomUuid;
  }

  /** The stored row, soft-deleted or not. */
  get(id: string): Promise<T | undefined> {
    return this.table.get(id);
  }

  /** The stored rows of the ids, soft-deleted ones included, undefined where there is none. */
  getMany(ids: readonly string[]): Promise<(T | undefined)[]> {
    return this.table.bulkGet([...ids]);
  }

  put(row: T): Promise<void> {
    return this.putMany([row]);
  }

  /**
   * Stamps and stores the rows and replaces their outbox tickets, in one transaction (the
   * caller's, when it is in one over these tables). With
   * `fresh`, the rows have ids just made by the engine's id source, so none is stored yet and
   * none is read.
   */
  putMany(rows: readonly T[], options: { fresh?: boolean } = {}): Promise<void> {
    const db = this.db;
    return writeTransaction(db, [this.tableName, 'syncOutbox', 'revisions'], async () => {
      const ids = rows.map((row) => row.id);
      const storedRows = options.fresh === true ? [] : await this.table.bulkGet(ids);
      const current = new Map<string, T>();
      storedRows.forEach((row, index) => {
        const id = ids[index];
        if (row !== undefined && id !== undefined && !current.has(id)) current.set(id, row);
      });
      const stamped: T[] = [];
      for (const row of rows) {
        const copy = deepCopy(row);
        const stored = current.get(copy.id);
        if (stored !== undefined && this.keepsRevisions() && this.bodyChanged(stored, copy)) {
          await recordRevision(
            db,
            this.tableName as 'items' | 'comments',
            stored,
            'edit',
            this.wallClock.nowIso(),
          );
        }
        const next = stampRow(stored, copy);
        current.set(next.id, next);
        stamped.push(next);
      }
      const tickets: OutboxTicket[] = stamped
        .filter((row) => typeof row.updatedAt === 'string' && row.updatedAt !== '')
        .map((row) => ({
          id: ticketId(this.tableName, row.id),
          table: this.tableName,
          recordId: row.id,
          version: this.newVersion(),
        }));
      // The rows and their tickets go to the store together: two requests, one round trip.
      const writes: Promise<unknown>[] = [this.table.bulkPut(stamped)];
      if (tickets.length > 0) writes.push(db.syncOutbox.bulkPut(tickets));
      await settledInOrder(writes);
    });
  }

  /** Removes the row and leaves its tombstone in the outbox ticket; a missing row writes nothing. */
  delete(id: string): Promise<void> {
    const db = this.db;
    return writeTransaction(db, [this.tableName, 'syncOutbox'], async () => {
      const stored = await this.table.get(id);
      if (stored === undefined) return;
      await this.table.delete(id);
      const t = this.wallClock.nowIso();
      const tombstone = deepCopy(stored);
      setOwn(tombstone, 'deletedAt', t);
      setOwn(tombstone, 'updatedAt', t);
      await db.syncOutbox.put({
        id: ticketId(this.tableName, id),
        table: this.tableName,
        recordId: id,
        version: this.newVersion(),
        deletedRecord: stampRow(stored, tombstone),
      });
    });
  }

  /** The live rows in primary-key order. */
  async all(): Promise<T[]> {
    return (await this.table.toArray()).filter(isLive);
  }

  /**
   * The live rows in primary-key order, `size` stored rows per read, each read its own request:
   * a long table is taken in pieces, with other work running between them. Rows written during
   * the walk are seen or not by where their key falls.
   */
  async *livePages(size: number): AsyncGenerator<T[], void, undefined> {
    let after: string | null = null;
    for (;;) {
      const page: T[] = await (
        after === null ? this.table.orderBy(':id') : this.table.where(':id').above(after)
      )
        .limit(size)
        .toArray();
      const last = page.at(-1);
      if (last === undefined) return;
      const live = page.filter(isLive);
      if (live.length > 0) yield live;
      if (page.length < size) return;
      after = last.id;
    }
  }

  /**
   * The live rows whose indexed member equals the value, in primary-key
   * order. Null is not an index key, so a query for null scans the table.
   */
  async liveWhere(index: string, value: IndexableType | null): Promise<T[]> {
    if (value === null) {
      return (await this.table.toArray()).filter(
        (row) => isLive(row) && hasOwn(row, index) && (row as Record<string, unknown>)[index] === null,
      );
    }
    return (await this.table.where(index).equals(value).toArray()).filter(isLive);
  }

  private keepsRevisions(): boolean {
    return this.tableName === 'items' || this.tableName === 'comments';
  }

  private bodyChanged(stored: T, next: T): boolean {
    return compactJson(stored.body) !== compactJson(next.body);
  }
}

export class AreaRepository extends Repository<Area> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'areas', options);
  }

  override async all(): Promise<Area[]> {
    return sortByText(await super.all(), 'order');
  }

  /** Child areas sorted by order; for null, the areas whose parentId is null or absent. */
  async children(parentId: string | null): Promise<Area[]> {
    const rows =
      parentId === null
        ? (await this.table.toArray()).filter((area) => isLive(area) && (area.parentId ?? null) === null)
        : await this.liveWhere('parentId', parentId);
    return sortByText(rows, 'order');
  }
}

export class ProjectRepository extends Repository<Project> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'projects', options);
  }

  /** Child projects sorted by order; for null, those whose parentId is present and null. */
  async children(parentId: string | null): Promise<Project[]> {
    return sortByText(await this.liveWhere('parentId', parentId), 'order');
  }
}

export class HeadingRepository extends Repository<Heading> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'headings', options);
  }

  async byProject(projectId: string): Promise<Heading[]> {
    return sortByText(await this.liveWhere('projectId', projectId), 'order');
  }
}

export class ItemRepository extends Repository<Item> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'items', options);
  }

  async byProject(projectId: string): Promise<Item[]> {
    return sortByText(await this.liveWhere('projectId', projectId), 'order');
  }
}

export class CommentRepository extends Repository<Comment> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'comments', options);
  }

  async byItem(itemId: string): Promise<Comment[]> {
    return sortByText(await this.liveWhere('itemId', itemId), 'createdAt');
  }
}

export class AttachmentRepository extends Repository<Attachment> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'attachments', options);
  }

  async byItem(itemId: string): Promise<Attachment[]> {
    return sortByText(await this.liveWhere('itemId', itemId), 'createdAt');
  }

  async byComment(commentId: string): Promise<Attachment[]> {
    return sortByText(await this.liveWhere('commentId', commentId), 'createdAt');
  }
}

export class AssetRepository extends Repository<Asset> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'assets', options);
  }

  async iconForProject(projectId: string): Promise<Asset | undefined> {
    return (await this.liveWhere('projectId', projectId)).find((asset) => asset.kind === 'icon');
  }

  async iconForArea(areaId: string): Promise<Asset | undefined> {
    return (await this.liveWhere('areaId', areaId)).find((asset) => asset.kind === 'icon');
  }
}

export class ActivityRepository extends Repository<ActivityEvent> {
  constructor(db: LocalDatabase, options?: RepositoryOptions) {
    super(db, 'activity', options);
  }

  async bySubject(subjectId: string): Promise<ActivityEvent[]> {
    return sortByText(await this.liveWhere('subjectId', subjectId), 'createdAt');
  }
}

/** One repository per table, as the engine context holds them. */
export interface Repositories {
  areas: AreaRepository;
  projects: ProjectRepository;
  headings: HeadingRepository;
  items: ItemRepository;
  comments: CommentRepository;
  attachments: AttachmentRepository;
  assets: AssetRepository;
  reminders: Repository<PersonalReminder>;
  activity: ActivityRepository;
  actionLog: ActionLog;
}

export function createRepositories(db: LocalDatabase, options: RepositoryOptions = {}): Repositories {
  return {
    areas: new AreaRepository(db, options),
    projects: new ProjectRepository(db, options),
    headings: new HeadingRepository(db, options),
    items: new ItemRepository(db, options),
    comments: new CommentRepository(db, options),
    attachments: new AttachmentRepository(db, options),
    assets: new AssetRepository(db, options),
    reminders: new Repository<PersonalReminder>(db, 'reminders', options),
    activity: new ActivityRepository(db, options),
    actionLog: new ActionLog(db),
  };
}
