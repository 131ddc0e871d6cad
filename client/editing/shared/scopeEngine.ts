import { engineForScope, getEngine, type AppEngine } from '@core';

/** The engine of a shared workspace, or the signed-in user's own without one. */
export function engineOf(scopeId: string | null | undefined): AppEngine {
  return scopeId ? engineForScope(scopeId) : getEngine();
}
