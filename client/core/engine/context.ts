/**
 * The engine context: everything needed to read and change one local
 * database, and the queue that serialises its writes.
 */

import { Dexie } from 'dexie';
import { DEFAULT_DATABASE_NAME, LocalDatabase } from '../db/localDatabase';
import { createRepositories, type Repositories } from '../repo/repositories';
import { type Clock, SystemClock } from '../util/clock';
import { type NamedLockManager, withNamedLock } from '../util/locks';
import { type IdSource, UlidSource } from '../util/ulid';

export interface EngineContextOptions {
  /** Name of the database to open when `db` is not given; "corvane" by default. */
  dbName?: string;
  db?: LocalDatabase;
  /** Source of row, action, activity, group and transaction ids; ULIDs by default. */
  ids?: IdSource;
  /** The engine clock; the device's time by default. */
  clock?: Clock;
  /** The clock of hard-delete tombstones and edit revisions; the device's time by default. */
  wallClock?: Clock;
  /** Replaces the platform's lock manager; null forces the in-process lock. */
  locks?: NamedLockManager | null;
}

export type MutationJob<T> = () => Promise<T> | T;

export interface EngineContext extends Repositories {
  readonly db: LocalDatabase;
  readonly ids: IdSource;
  readonly clock: Clock;
  /**
   * Runs one write job after every job queued before it on this context,
   * holding the database's write lock, outside any transaction of the
   * caller. Returns the job's result or raises its error. A job must never
   * wait for another runMutation of the same context.
   */
  runMutation<T>(job: MutationJob<T>): Promise<T>;
  /** How many jobs `runMutation` was given so far: a caller can tell whether others came since. */
  mutationsQueued(): number;
}

/** The exclusive lock that every page holds while it writes to the database. */
export function writeLockName(dbName: string): string {
  return `corvane-write:${dbName}`;
}

/**
 * A serialising queue: each call waits for the step of the call before it
 * and leaves a step of its own that never fails, so one failed job does not
 * block the next.
 */
export function createWriteQueue(
  lockName: string,
  locks: NamedLockManager | null | undefined,
): { run: <T>(job: MutationJob<T>) => Promise<T>; queued: () => number } {
  let tail: Promise<void> = Promise.resolve();
  let calls = 0;
  const run = <T>(job: MutationJob<T>): Promise<T> => {
    calls += 1;
    return Dexie.ignoreTransaction(async () => {
      const previous = tail;
      let done!: () => void;
      tail = new Promise<void>((resolve) => {
        done = resolve;
      });
      try {
        await previous;
        return await withNamedLock(lockName, job, locks);
      } finally {
        done();
      }
    });
  };
  return { run, queued: () => calls };
}

export function createEngineContext(options: EngineContextOptions = {}): EngineContext {
  const db = options.db ?? new LocalDatabase(options.dbName ?? DEFAULT_DATABASE_NAME);
  const clock = options.clock ?? new SystemClock();
  const repositories = createRepositories(db, { wallClock: options.wallClock ?? new SystemClock() });
  const queue = createWriteQueue(writeLockName(db.name), options.locks);
  return {
    ...repositories,
    db,
    ids: options.ids ?? new UlidSource(clock),
    clock,
    runMutation: queue.run,
    mutationsQueued: queue.queued,
  };
}
