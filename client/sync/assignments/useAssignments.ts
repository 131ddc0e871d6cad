/**
 * The open items assigned to the signed-in user, and those the user assigned to someone else,
 * from the own database and from every mounted workspace that joins the aggregation. The lists
 * reload on every change of those databases and whenever the set of workspaces changes.
 */
import { getCurrentScope, onScopeDispose, shallowRef, watch, type Ref } from 'vue';
import { completeItem, engineForScope, getEngine, type AppEngine, type Item } from '@core';
import { useMountedScopes, type MountedScopes } from '../driver/scopes';
import { useSession, type Session } from '../session/session';

export interface AssignmentRow {
  item: Item;
  scopeId: string | null;
  scopeName: string | null;
}

export interface Assignments {
  rows: Readonly<Ref<readonly AssignmentRow[]>>;
  delegated: Readonly<Ref<readonly AssignmentRow[]>>;
  complete(row: AssignmentRow): Promise<void>;
}

export interface AssignmentsOptions {
  session?: Session;
  scopes?: Pick<MountedScopes, 'aggregateIds'>;
  ownEngine?: () => AppEngine;
  scopeEngine?: (scopeId: string) => AppEngine;
}

export function useAssignments(options: AssignmentsOptions = {}): Assignments {
  const session = options.session ?? useSession();
  const { aggregateIds } = options.scopes ?? useMountedScopes({ session });
  const ownEngine = options.ownEngine ?? getEngine;
  const scopeEngine = options.scopeEngine ?? engineForScope;
  const rows = shallowRef<readonly AssignmentRow[]>([]);
  const delegated = shallowRef<readonly AssignmentRow[]>([]);
  let listeners: Array<() => void> = [];
  let generation = 0;

  async function reload(): Promise<void> {
    const run = ++generation;
    const uid = session.state.userId;
    if (!uid) {
      rows.value = [];
      delegated.value = [];
      return;
    }
    const mine: AssignmentRow[] = [];
    const given: AssignmentRow[] = [];
    const collect = (items: readonly Item[], scopeId: string | null, scopeName: string | null) => {
      for (const item of items) {
        if (item.completedAt) continue;
        if (item.assigneeId === uid) mine.push({ item, scopeId, scopeName });
        else if (item.assignedById === uid && item.assigneeId) given.push({ item, scopeId, scopeName });
      }
    };
    try {
      collect(await ownEngine().ctx.items.all(), null, null);
      for (const id of aggregateIds.value) {
        const name = session.state.workspaces.find((workspace) => workspace.id === id)?.name || null;
        collect(await scopeEngine(id).ctx.items.all(), id, name);
      }
    } catch {
      return;
    }
    if (run !== generation) return;
    rows.value = mine;
    delegated.value = given;
  }

  const unlisten = () => {
    listeners.forEach((stop) => stop());
    listeners = [];
  };
  watch(
    [aggregateIds, () => session.state.userId],
    ([ids]) => {
      unlisten();
      const engines = [ownEngine(), ...ids.map((id) => scopeEngine(id))];
      listeners = engines.map((engine) => engine.bus.onChange(() => void reload()));
      void reload();
    },
    { immediate: true },
  );
  if (getCurrentScope()) onScopeDispose(unlisten);

  return {
    rows,
    delegated,
    async complete(row) {
      const engine = row.scopeId === null ? ownEngine() : scopeEngine(row.scopeId);
      try {
        await completeItem(engine, row.item.id);
      } catch {
        // The row stays; the next change notification shows the item as it is.
      }
    },
  };
}
