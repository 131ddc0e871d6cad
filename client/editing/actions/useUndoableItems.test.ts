import { afterEach, describe, expect, it, vi } from 'vitest';
import { useItemsStore, useProjectsStore } from '@core';
import { makeItem, makeProject, useStoreEngines, type TestEngine } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { useUndoableItems } from './useUndoableItems';

const storeEngine = useStoreEngines();
const { t } = useI18n();
const toastQueue = useToast();

afterEach(() => {
  for (const toast of [...toastQueue.toasts]) toastQueue.dismiss(toast.id);
});

async function setUp(made: TestEngine) {
  await made.ctx.items.putMany([makeItem('a', { title: 'Alpha' }), makeItem('b', { title: 'Beta' })]);
  await made.ctx.projects.putMany([makeProject('p', { name: 'Garden' })]);
  const items = useItemsStore();
  const projects = useProjectsStore();
  await Promise.all([items.reload(), projects.reload()]);
  return { items, projects, undoable: useUndoableItems() };
}

const lastToast = () => toastQueue.toasts.at(-1);
const isDeleted = async (made: TestEngine, id: string) => Boolean((await made.ctx.items.get(id))?.deletedAt);

describe('removeItemWithUndo', () => {
  it('shows the toast at once and its Undo brings the item back', async () => {
    const made = storeEngine();
    const { undoable } = await setUp(made);
    undoable.removeItemWithUndo('a');
    expect(lastToast()).toMatchObject({
      message: t('itemMenu.deleted'),
      action: { label: t('command.undo') },
    });
    await vi.waitFor(async () => expect(await isDeleted(made, 'a')).toBe(true));
    toastQueue.choose(lastToast()!.id);
    await vi.waitFor(async () => expect(await isDeleted(made, 'a')).toBe(false));
  });

  it('waits for a removal still running when Undo is pressed, then undoes it', async () => {
    const made = storeEngine();
    const { undoable } = await setUp(made);
    undoable.removeItemWithUndo('a');
    toastQueue.choose(lastToast()!.id);
    await vi.waitFor(async () => {
      expect(made.bus.canUndo).toBe(false);
      expect(await isDeleted(made, 'a')).toBe(false);
    });
  });

  it('does nothing once another undoable write has landed after the removal', async () => {
    const made = storeEngine();
    const { items, undoable } = await setUp(made);
    undoable.removeItemWithUndo('a');
    await vi.waitFor(async () => expect(await isDeleted(made, 'a')).toBe(true));
    await items.complete('b');
    const undoing = vi.spyOn(items, 'undo');
    toastQueue.choose(lastToast()!.id);
    // The Undo decides once the removal's promise has settled, long settled here: the next turn
    // of the event loop comes after that decision.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(undoing).not.toHaveBeenCalled();
    await made.ctx.runMutation(async () => {});
    expect(await isDeleted(made, 'a')).toBe(true);
    expect((await made.ctx.items.get('b'))?.completedAt).toBeTruthy();
  });
});

describe('project toggles', () => {
  it('toasts on completing and parking only, and each Undo runs the inverse', async () => {
    const made = storeEngine();
    const { projects, undoable } = await setUp(made);
    const project = projects.byId.get('p')!;
    undoable.toggleProjectCompletion(project);
    expect(lastToast()?.message).toBe(t('project.completedToast', { name: 'Garden' }));
    await vi.waitFor(() => expect(projects.byId.get('p')?.completedAt).toBeTruthy());
    toastQueue.choose(lastToast()!.id);
    await vi.waitFor(() => expect(projects.byId.get('p')?.completedAt).toBeFalsy());

    undoable.toggleProjectCompletion({ ...project, completedAt: '2026-01-01T00:00:00.000Z' });
    undoable.toggleProjectParked({ ...project, someday: true });
    expect(toastQueue.toasts).toHaveLength(0);

    undoable.toggleProjectParked(project);
    expect(lastToast()?.message).toBe(t('project.parkedToast', { name: 'Garden' }));
    await vi.waitFor(() => expect(projects.byId.get('p')?.someday).toBe(true));
    toastQueue.choose(lastToast()!.id);
    await vi.waitFor(() => expect(projects.byId.get('p')?.someday).toBe(false));
  });
});
