/**
 * The two commands most row operations are made of: the creation of a row
 * (undone by its removal) and the change of a stored row (undone by putting
 * the stored row back). Both read what they need inside the engine's write
 * queue, so the row replaced is the row read. Also the handlers of the row
 * commands: `.put` and `.remove` of every row noun.
 */

import type { Command } from '../engine/commandBus';
import type { AppEngine } from '../engine/engine';
import { type CommandHandler, type CommandNoun, NOUN_REPOSITORIES, rowRepository } from '../engine/handlers';
import type { JsonValue, SyncedRow } from '../model/records';
import type { Repository } from '../repo/repositories';
import { isPlainObject } from '../util/json';

/** What a caller may pass on to the commands of an operation. */
export interface CommandFlags {
  /** Commands with equal transaction ids are undone and redone as one step. */
  transactionId?: string;
  /** False keeps the command off the undo stack. */
  undoable?: boolean;
}

/** The flags as a command carries them: a transaction id only when non-empty, undoable only when given. */
export function commandFlags(flags: CommandFlags = {}): CommandFlags {
  const passed: CommandFlags = {};
  if (typeof flags.transactionId === 'string' && flags.transactionId !== '') {
    passed.transactionId = flags.transactionId;
  }
  if (typeof flags.undoable === 'boolean') passed.undoable = flags.undoable;
  return passed;
}

/** Dispatches `noun.put` of the row that `build` makes in the write queue, undone by `noun.remove`. */
export async function createRow<T extends SyncedRow>(
  engine: AppEngine,
  noun: CommandNoun,
  build: (now: string) => Promise<T> | T,
  flags: CommandFlags = {},
): Promise<T> {
  let row: T | undefined;
  await engine.bus.dispatchPrepared(async (): Promise<Command> => {
    const built = await build(engine.ctx.clock.nowIso());
    row = built;
    return {
      kind: `${noun}.put`,
      payload: built,
      inverse: { kind: `${noun}.remove`, payload: { id: built.id } },
      ...commandFlags(flags),
    };
  });
  return row as T;
}

/**
 * Reads the stored row (soft-deleted ones included) in the write queue,
 * fails with `missing` and the id when there is none, and dispatches
 * `noun.put` of the row that `change` makes of it, undone by putting the
 * stored row back. Answers the row as built.
 */
export async function updateRow<T extends SyncedRow>(
  engine: AppEngine,
  noun: CommandNoun,
  repository: Repository<T>,
  id: string,
  missing: string,
  change: (stored: T, now: string) => T,
  flags: CommandFlags = {},
): Promise<T> {
  let row: T | undefined;
  await engine.bus.dispatchPrepared(async (): Promise<Command> => {
    const stored = await repository.get(id);
    if (stored === undefined) throw new Error(`${missing} ${id}`);
    const built = change(stored, engine.ctx.clock.nowIso());
    row = built;
    return {
      kind: `${noun}.put`,
      payload: built,
      inverse: { kind: `${noun}.put`, payload: stored },
      ...commandFlags(flags),
    };
  });
  return row as T;
}

function requireRow(kind: string, payload: JsonValue): SyncedRow {
  if (!isPlainObject(payload) || typeof payload.id !== 'string') {
    throw new TypeError(`${kind}: the payload must be a row with a text id`);
  }
  return payload as SyncedRow;
}

function putHandler(noun: CommandNoun): CommandHandler {
  const id = `${noun}.put`;
  return {
    id,
    apply: (payload, ctx) => rowRepository(ctx, NOUN_REPOSITORIES[noun]).put(requireRow(id, payload)),
  };
}

function removeHandler(noun: CommandNoun): CommandHandler {
  const id = `${noun}.remove`;
  return {
    id,
    apply: (payload, ctx) => rowRepository(ctx, NOUN_REPOSITORIES[noun]).delete(requireRow(id, payload).id),
  };
}

const NOUNS = Object.keys(NOUN_REPOSITORIES) as CommandNoun[];

/** The handlers of `noun.put` and `noun.remove` for every row noun. */
export const rowCommandHandlers: readonly CommandHandler[] = Object.freeze([
  ...NOUNS.map(putHandler),
  ...NOUNS.map(removeHandler),
]);
