import { describe, expect, it, vi } from 'vitest';
import { createHistoryActions, type HistoryBus } from './undoLatest';

/** A bus whose stacks hold the given order numbers, newest last, drawn from one shared counter. */
function fakeBus(counter: { next: number }, undo: number[] = [], redo: number[] = []) {
  const bus = {
    undoStack: [...undo],
    redoStack: [...redo],
    get canUndo() {
      return bus.undoStack.length > 0;
    },
    get canRedo() {
      return bus.redoStack.length > 0;
    },
    get latestUndoOrder() {
      return bus.undoStack.at(-1) ?? 0;
    },
    get latestRedoOrder() {
      return bus.redoStack.at(-1) ?? 0;
    },
    change() {
      bus.undoStack.push(++counter.next);
    },
    undo: vi.fn(async () => {
      if (bus.undoStack.pop() !== undefined) bus.redoStack.push(++counter.next);
    }),
    redo: vi.fn(async () => {
      if (bus.redoStack.pop() !== undefined) bus.undoStack.push(++counter.next);
    }),
  };
  return bus satisfies HistoryBus;
}

function setup(
  scopes: Record<string, ReturnType<typeof fakeBus>>,
  writable: string[],
  counter = { next: 0 },
) {
  const own = fakeBus(counter);
  const actions = createHistoryActions({
    ownBus: () => own,
    scopeBuses: () => Object.entries(scopes),
    writableScopeIds: () => writable,
  });
  return { counter, own, actions };
}

describe('undoLatest and redoLatest', () => {
  it('undoes the own change first when it is newer, then the shared one', async () => {
    const counter = { next: 0 };
    const shared = fakeBus(counter);
    const { own, actions } = setup({ team: shared }, ['team'], counter);
    shared.change();
    own.change();

    await actions.undoLatest();
    expect(own.undo).toHaveBeenCalledTimes(1);
    expect(shared.undo).not.toHaveBeenCalled();

    await actions.undoLatest();
    expect(shared.undo).toHaveBeenCalledTimes(1);
    expect(own.undo).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a guest workspace', ['other']],
    ['a workspace that is not mounted', []],
  ])('never chooses %s', async (_name, writable) => {
    const guest = fakeBus({ next: 0 }, [99]);
    const { own, actions } = setup({ guest }, writable);
    own.undoStack.push(1);
    await actions.undoLatest();
    expect(guest.undo).not.toHaveBeenCalled();
    expect(own.undo).toHaveBeenCalledTimes(1);
  });

  it('never chooses an engine that was not opened', async () => {
    const { own, actions } = setup({}, ['unopened']);
    await expect(actions.undoLatest()).resolves.toBeUndefined();
    expect(own.undo).not.toHaveBeenCalled();
  });

  it('gives a tie to the own database', async () => {
    const shared = fakeBus({ next: 0 }, [5]);
    const { own, actions } = setup({ team: shared }, ['team']);
    own.undoStack.push(5);
    await actions.undoLatest();
    expect(own.undo).toHaveBeenCalledTimes(1);
    expect(shared.undo).not.toHaveBeenCalled();
  });

  it('redoes the latest undo, and nothing once a new change ended the redo history', async () => {
    const counter = { next: 0 };
    const shared = fakeBus(counter);
    const { own, actions } = setup({ team: shared }, ['team'], counter);
    shared.change();
    await actions.undoLatest();
    expect(shared.redoStack).toHaveLength(1);

    await actions.redoLatest();
    expect(shared.redo).toHaveBeenCalledTimes(1);

    await actions.undoLatest();
    // A new change anywhere clears every redo stack.
    shared.redoStack.length = 0;
    own.change();
    await actions.redoLatest();
    expect(shared.redo).toHaveBeenCalledTimes(1);
    expect(own.redo).not.toHaveBeenCalled();
  });

  it('passes on the failure of the chosen undo', async () => {
    const { own, actions } = setup({}, []);
    own.undoStack.push(1);
    own.undo.mockRejectedValueOnce(new Error('rollback'));
    await expect(actions.undoLatest()).rejects.toThrow('rollback');
  });

  it('does nothing before an engine is installed', async () => {
    const shared = fakeBus({ next: 0 }, [3]);
    const actions = createHistoryActions({
      ownBus: () => undefined,
      scopeBuses: () => [['team', shared]],
      writableScopeIds: () => ['team'],
    });
    await actions.undoLatest();
    expect(shared.undo).toHaveBeenCalledTimes(1);
  });
});
