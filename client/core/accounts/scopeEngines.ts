/**
 * The engines of mirrored workspaces: one per workspace id, each over its
 * own database, made on first use and kept until closed.
 */

import { createEngine } from '../createEngine';
import { getEngine, type AppEngine, type EngineOptions } from '../engine/engine';
import { dbNameFor, workspaceAccountKey } from './accountKeys';

export interface ScopeEngineRegistry {
  engineForScope(scopeId: string): AppEngine;
  /** The engines in order of creation. */
  listScopeEngines(): [string, AppEngine][];
  /** Closes the engine's database and forgets it; nothing when absent. */
  closeScopeEngine(scopeId: string): void;
}

export type EngineMaker = (options: EngineOptions) => AppEngine;

export function createScopeEngineRegistry(make: EngineMaker = createEngine): ScopeEngineRegistry {
  const engines = new Map<string, AppEngine>();
  return {
    engineForScope(scopeId) {
      let engine = engines.get(scopeId);
      if (engine === undefined) {
        engine = make({ dbName: dbNameFor(workspaceAccountKey(scopeId)) });
        engines.set(scopeId, engine);
      }
      return engine;
    },
    listScopeEngines: () => [...engines.entries()],
    closeScopeEngine(scopeId) {
      const engine = engines.get(scopeId);
      if (engine === undefined) return;
      engine.ctx.db.close();
      engines.delete(scopeId);
    },
  };
}

const pageRegistry = createScopeEngineRegistry();

export function engineForScope(scopeId: string): AppEngine {
  return pageRegistry.engineForScope(scopeId);
}

export function listScopeEngines(): [string, AppEngine][] {
  return pageRegistry.listScopeEngines();
}

export function closeScopeEngine(scopeId: string): void {
  pageRegistry.closeScopeEngine(scopeId);
}

/** The engine of a shared workspace, or the installed engine of the account's own database without one. */
export function engineOf(scopeId: string | null | undefined): AppEngine {
  return scopeId ? engineForScope(scopeId) : getEngine();
}
