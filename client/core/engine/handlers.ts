/**
 * The command handlers: one per command kind, each applying a payload to the
 * database through the engine context.
 *
 * Operation modules (ops/) write by building a Command of one of the kinds
 * below, with the inverse that undoes it, and handing it to
 * `engine.bus.dispatch` (or `dispatchPrepared` when the command depends on
 * rows read in the same serialised job). A module that needs a kind of its
 * own exports a CommandHandler and appends it to COMMAND_HANDLERS here, so
 * that every bus gets it when it is built, as ops/recovery.ts (recovery.put)
 * and ops/series.ts (item.series) do; `bus.handlers.register(handler)` adds
 * one to a single bus. A handler must only use the context it is given and
 * never call runMutation: it already runs inside the bus's serialised job.
 */

import { Registry } from '../kernel/registry';
import type { JsonValue, SyncedRow } from '../model/records';
import type { Repository } from '../repo/repositories';
import { isPlainObject } from '../util/json';
import { applyItemSeries } from '../ops/series';
import { applyRecoveryPut } from '../ops/recovery';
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

/** The built-in handlers that every bus starts with. */
export const COMMAND_HANDLERS: readonly CommandHandler[] = Object.freeze([
  ...NOUNS.map(putHandler),
  ...NOUNS.map(removeHandler),
  { id: 'recovery.put', apply: applyRecoveryPut },
  { id: 'item.series', apply: applyItemSeries },
]);

/** A new registry holding the built-in handlers. */
export function createHandlerRegistry(): Registry<CommandHandler> {
  return new Registry<CommandHandler>(COMMAND_HANDLERS);
}
