/** The command log over table actions: records are inserted once and never changed. */

import type { LocalDatabase } from '../db/localDatabase';
import type { ActionRecord } from '../model/records';
import { deepCopy } from '../util/json';

export class ActionLog {
  constructor(private readonly db: LocalDatabase) {}

  /** Inserts a copy of the record; an id that exists fails with the store's key error. */
  async append(record: ActionRecord): Promise<void> {
    await this.db.actions.add(deepCopy(record));
  }

  /** Deletes every record but the `keep` newest by id and returns how many it deleted. */
  prune(keep: number): Promise<number> {
    const kept = Math.max(0, Math.floor(keep));
    return this.db.transaction('rw', this.db.actions, async () => {
      const doomed = await this.db.actions.orderBy(':id').reverse().offset(kept).primaryKeys();
      await this.db.actions.bulkDelete(doomed);
      return doomed.length;
    });
  }
}
