/** The command log over table actions: records are inserted once and never changed. */

import type { LocalDatabase } from '../db/localDatabase';
import type { ActionRecord } from '../model/records';

export class ActionLog {
  constructor(private readonly db: LocalDatabase) {}

  /**
   * Inserts the record; an id that exists fails with the store's key error. The store keeps a copy
   * made when the request is issued, so a later change to the record does not reach the log.
   */
  async append(record: ActionRecord): Promise<void> {
    await this.db.actions.add(record);
  }

  /** Deletes every record but the `keep` newest by id and returns how many it deleted. */
  prune(keep: number): Promise<number> {
    const kept = Math.max(0, Math.floor(keep));
    const actions = this.db.actions;
    return this.db.transaction('rw', actions, async () => {
      if (kept === 0) return actions.toCollection().delete();
      const [oldestKept] = await actions
        .orderBy(':id')
        .reverse()
        .offset(kept - 1)
        .limit(1)
        .primaryKeys();
      if (oldestKept === undefined) return 0;
      return actions.where(':id').below(oldestKept).delete();
    });
  }
}
