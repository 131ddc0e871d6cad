/**
 * Items completed from a reminder notification's "Complete" button. The host keeps each one (also
 * while the app was closed) until the page has written it and said so; an item that is already
 * completed, deleted or gone is only dropped, so each press changes the data once.
 */

import { engineForScope } from '../accounts/scopeEngines';
import { type AppEngine, getEngine } from '../engine/engine';
import { completeItem } from '../ops/items';
import type { HostCompletions } from '../platform/types';

export interface CompletionTarget {
  scopeId: string | null;
  itemId: string;
}

/** One item this page completed for the host, with the undo step it became. */
export interface HostCompleted {
  engine: AppEngine;
  itemId: string;
  order: number;
}

const SEGMENT = '[A-Za-z0-9_:-]+';
const TARGET = new RegExp(`^(?:shared/(${SEGMENT})/)?item/(${SEGMENT})$`);

/** The item of a host target ("item/<id>" or "shared/<scope>/item/<id>"), or null. */
export function completionTarget(target: string): CompletionTarget | null {
  const match = TARGET.exec(target);
  if (!match) return null;
  return { scopeId: match[1] ?? null, itemId: match[2] as string };
}

export type EngineFor = (scopeId: string | null) => AppEngine;

const engineOf: EngineFor = (scopeId) => (scopeId ? engineForScope(scopeId) : getEngine());

let running: Promise<unknown> = Promise.resolve();

async function writeOne(engineFor: EngineFor, target: CompletionTarget): Promise<HostCompleted | null> {
  const engine = engineFor(target.scopeId);
  const stored = await engine.ctx.items.get(target.itemId);
  if (stored === undefined || stored.completedAt || stored.deletedAt) return null;
  await completeItem(engine, target.itemId);
  return { engine, itemId: target.itemId, order: engine.bus.latestUndoOrder };
}

async function writeAll(completions: HostCompletions, engineFor: EngineFor): Promise<HostCompleted[]> {
  const written: HostCompleted[] = [];
  for (const completion of await completions.list()) {
    const target = completionTarget(completion.target);
    try {
      const done = target === null ? null : await writeOne(engineFor, target);
      if (done !== null) written.push(done);
    } catch (error) {
      // Kept by the host: the next run tries again.
      console.error('[reminders] an item completed from a notification could not be written', error);
      continue;
    }
    await completions.done(completion.id);
  }
  return written;
}

/**
 * Completes the items the host keeps and drops each from the host once written. Runs one at a
 * time: a run asked for during another starts after it.
 */
export function writeHostCompletions(
  completions: HostCompletions,
  engineFor: EngineFor = engineOf,
): Promise<HostCompleted[]> {
  const run = running.then(() => writeAll(completions, engineFor));
  running = run.catch(() => undefined);
  return run;
}

/** Takes back the completions that are still the latest step of their engine, newest first. */
export async function undoHostCompletions(completed: readonly HostCompleted[]): Promise<void> {
  for (const { engine, order } of [...completed].reverse()) {
    if (engine.bus.latestUndoOrder === order) await engine.bus.undo();
  }
}
