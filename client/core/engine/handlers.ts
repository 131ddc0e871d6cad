/**
 * Command handlers: one per command kind, each applying a payload to the
 * database through the engine context.
 *
 * The engine knows no operation. Each operation module (ops/) exports the
 * handlers of the kinds it writes (ops/rowCommands.ts the `.put` and
 * `.remove` of every row noun, ops/recovery.ts recovery.put, ops/series.ts
 * item.series), and the composition root (createEngine.ts) hands them all to
 * every bus it builds; `bus.handlers.register(handler)` adds one to a single
 * bus. An operation writes by building a Command of a registered kind, with
 * the inverse that undoes it, and handing it to `engine.bus.dispatch` (or
 * `dispatchPrepared` when the command depends on rows read in the same
 * serialised job). A handler must only use the context it is given and never
 * call runMutation: it already runs inside the bus's serialised job.
 */

import { Registry } from '../kernel/registry';
import type { JsonValue, SyncedRow } from '../model/records';
import type { Repository } from '../repo/repositories';
import type { EngineContext } from './context';

export interface CommandHandler {
  /** The command kind, noun and verb joined by a point (item.put). */
  id: string;
  apply(payload: JsonValue, ctx: EngineContext): Promise<void>;
}

/** The nouns of row commands and the context repository each one writes. */
export const NOUN_REPOSITORIES = Object.freeze({
  item: 'items',
  area: 'areas',
  project: 'projects',
  heading: 'headings',
  comment: 'comments',
  attachment: 'attachments',
  asset: 'assets',
  reminder: 'reminders',
} as const);

export type CommandNoun = keyof typeof NOUN_REPOSITORIES;
export type RowTableName = (typeof NOUN_REPOSITORIES)[CommandNoun];

export interface KindParts {
  noun: string;
  verb: string;
}

/** Splits a kind at its last point: "item.put" gives noun "item" and verb "put". */
export function splitKind(kind: string): KindParts {
  const point = kind.lastIndexOf('.');
  return point < 0 ? { noun: kind, verb: '' } : { noun: kind.slice(0, point), verb: kind.slice(point + 1) };
}

/** The table a noun maps to, or undefined for nouns without one (recovery, item series). */
export function tableOfNoun(noun: string): RowTableName | undefined {
  return Object.prototype.hasOwnProperty.call(NOUN_REPOSITORIES, noun)
    ? NOUN_REPOSITORIES[noun as CommandNoun]
    : undefined;
}

/** The repository of a row table, typed loosely for the generic handlers. */
export function rowRepository(ctx: EngineContext, table: RowTableName): Repository<SyncedRow> {
  return ctx[table] as unknown as Repository<SyncedRow>;
}

/** A new registry holding the handlers given. */
export function createHandlerRegistry(handlers: Iterable<CommandHandler> = []): Registry<CommandHandler> {
  return new Registry<CommandHandler>(handlers);
}
