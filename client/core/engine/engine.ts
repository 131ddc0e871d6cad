/**
 * Engines: a context and its command bus over one local database. The page
 * installs the engine of the signed-in account's own database; engines of
 * shared workspaces are made with `createEngine` (createEngine.ts, which
 * gives each bus the operations' handlers) and never installed.
 */

import type { CommandBus, HistoryCounters } from './commandBus';
import type { EngineContext, EngineContextOptions } from './context';

export interface AppEngine {
  ctx: EngineContext;
  bus: CommandBus;
}

export interface EngineOptions extends EngineContextOptions {
  /** Undo history counters to share; those of the page by default. */
  counters?: HistoryCounters;
}

const NOT_INSTALLED = 'No AppEngine installed. Call setEngine(createEngine()) during app bootstrap.';

/** The slot that holds one installed engine. */
export interface EngineSlot {
  set(engine: AppEngine): AppEngine;
  get(): AppEngine;
  clear(): void;
}

export function createEngineSlot(): EngineSlot {
  let installed: AppEngine | undefined;
  return {
    set(engine) {
      installed = engine;
      return engine;
    },
    get() {
      if (installed === undefined) throw new Error(NOT_INSTALLED);
      return installed;
    },
    clear() {
      installed = undefined;
    },
  };
}

const pageEngine = createEngineSlot();

/** Installs the page's engine, replacing any installed one, and returns it. */
export function setEngine(engine: AppEngine): AppEngine {
  return pageEngine.set(engine);
}

/** The page's installed engine. */
export function getEngine(): AppEngine {
  return pageEngine.get();
}

/** Test hook: empties the page's engine slot. */
export function clearInstalledEngine(): void {
  pageEngine.clear();
}
