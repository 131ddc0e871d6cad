/**
 * Undo and redo from anywhere act on the database of the latest undoable step: the own account's
 * or one of the mounted shared workspaces the user may write to. Every bus of the page draws its
 * order numbers from one counter, so the highest number marks the latest step.
 */
import { engineOf, listScopeEngines, type CommandBus } from '@core';
import { useMountedScopes, writableScopes } from '@sync';

export type HistoryBus = Pick<
  CommandBus,
  'canUndo' | 'canRedo' | 'latestUndoOrder' | 'latestRedoOrder' | 'undo' | 'redo'
>;

export interface UndoSources {
  /** The own account's bus; none before an engine is installed. */
  ownBus(): HistoryBus | undefined;
  /** The opened workspace buses, in the order they were opened. */
  scopeBuses(): readonly (readonly [string, HistoryBus])[];
  /** The ids of the mounted workspaces where the user is more than a guest. */
  writableScopeIds(): readonly string[];
}

export interface HistoryActions {
  undoLatest(): Promise<void>;
  redoLatest(): Promise<void>;
}

type Direction = 'undo' | 'redo';

function candidates(sources: UndoSources): HistoryBus[] {
  const writable = new Set(sources.writableScopeIds());
  const own = sources.ownBus();
  const shared = sources
    .scopeBuses()
    .filter(([id]) => writable.has(id))
    .map(([, bus]) => bus);
  return own === undefined ? shared : [own, ...shared];
}

function latest(buses: readonly HistoryBus[], direction: Direction): HistoryBus | undefined {
  let chosen: HistoryBus | undefined;
  let best = -Infinity;
  for (const bus of buses) {
    if (!(direction === 'undo' ? bus.canUndo : bus.canRedo)) continue;
    const order = direction === 'undo' ? bus.latestUndoOrder : bus.latestRedoOrder;
    // Only a strictly higher number wins, so on a tie the earlier candidate (the own one) stays.
    if (order > best) {
      best = order;
      chosen = bus;
    }
  }
  return chosen;
}

export function createHistoryActions(sources: UndoSources): HistoryActions {
  const run = async (direction: Direction) => {
    const bus = latest(candidates(sources), direction);
    if (bus === undefined) return;
    await (direction === 'undo' ? bus.undo() : bus.redo());
  };
  return { undoLatest: () => run('undo'), redoLatest: () => run('redo') };
}

let pageActions: HistoryActions | null = null;

function page(): HistoryActions {
  if (pageActions === null) {
    const { scopes } = useMountedScopes();
    pageActions = createHistoryActions({
      ownBus() {
        try {
          return engineOf(null).bus;
        } catch {
          return undefined;
        }
      },
      scopeBuses: () => listScopeEngines().map(([id, engine]) => [id, engine.bus] as const),
      writableScopeIds: () => writableScopes(scopes.value).map((workspace) => workspace.id),
    });
  }
  return pageActions;
}

/** Undoes the latest undoable step of any writable database of the page; nothing when there is none. */
export function undoLatest(): Promise<void> {
  return page().undoLatest();
}

/** Redoes the latest undone step of any writable database of the page; nothing when there is none. */
export function redoLatest(): Promise<void> {
  return page().redoLatest();
}
