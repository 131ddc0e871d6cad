import { describe, expect, it, vi } from 'vitest';
import { computed, effectScope, reactive, ref } from 'vue';
import { assignItem, completeItem, removeItem, uncompleteItem, updateItem, type AppEngine } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import type { Session } from '../session/session';
import { useAssignments } from './useAssignments';

const engines = useTestEngines();

const waitFor = (check: () => boolean) =>
  vi.waitFor(
    () => {
      if (!check()) throw new Error('not yet');
    },
    { timeout: 10_000 },
  );

async function setUp(userId: string | null) {
  const own = engines();
  const team = engines();
  const club = engines();
  await own.ctx.items.putMany([
    makeItem('own-mine', { assigneeId: 'me', assignedById: 'boss' }),
    makeItem('own-done', { assigneeId: 'me', completedAt: '2025-01-01T08:00:00.000Z' }),
    makeItem('own-given', { assigneeId: 'ann', assignedById: 'me' }),
  ]);
  await team.ctx.items.putMany([makeItem('team-mine', { assigneeId: 'me' })]);
  await club.ctx.items.putMany([makeItem('club-other', { assigneeId: 'bob', assignedById: 'ann' })]);
  const state = reactive({
    userId,
    workspaces: [
      { id: 'team', name: 'Team' },
      { id: 'club', name: '' },
    ],
  });
  const ids = ref(['team', 'club']);
  const scopeEngines: Record<string, typeof own> = { team, club };
  const assignments = useAssignments({
    session: { state } as unknown as Session,
    scopes: { aggregateIds: computed(() => ids.value) },
    ownEngine: () => own,
    scopeEngine: (id) => scopeEngines[id]!,
  });
  return { own, team, assignments, ids };
}

const summary = (
  rows: readonly { item: { id: string }; scopeId: string | null; scopeName: string | null }[],
) => rows.map((row) => [row.item.id, row.scopeId, row.scopeName]);

describe('useAssignments', () => {
  it('gathers the own database first, then each aggregated workspace', async () => {
    const { assignments } = await setUp('me');
    await waitFor(() => assignments.rows.value.length === 2);
    expect(summary(assignments.rows.value)).toEqual([
      ['own-mine', null, null],
      ['team-mine', 'team', 'Team'],
    ]);
    expect(summary(assignments.delegated.value)).toEqual([['own-given', null, null]]);
  });

  it('is empty while signed out', async () => {
    const { own, assignments } = await setUp(null);
    // A change notification runs a reload; signed out it clears the lists without reading.
    own.bus.notifyChange();
    expect(assignments.rows.value).toEqual([]);
    expect(assignments.delegated.value).toEqual([]);
  });

  it('reloads after a change in a workspace and when the set of workspaces changes', async () => {
    const { team, assignments, ids } = await setUp('me');
    await waitFor(() => assignments.rows.value.length === 2);
    await updateItem(team, 'team-mine', { assigneeId: 'bob' });
    await waitFor(() => assignments.rows.value.length === 1);
    ids.value = [];
    await waitFor(() => assignments.delegated.value.length === 1 && assignments.rows.value.length === 1);
    expect(summary(assignments.rows.value)).toEqual([['own-mine', null, null]]);
  });

  it('completes a row on its own database', async () => {
    const { team, assignments } = await setUp('me');
    await waitFor(() => assignments.rows.value.length === 2);
    await assignments.complete(assignments.rows.value[1]!);
    expect((await team.ctx.items.get('team-mine'))?.completedAt).toBeTruthy();
    await waitFor(() => assignments.rows.value.length === 1);
  });

  it.each([
    ['assigned by the user to the user', { assigneeId: 'me', assignedById: 'me' }, 'rows'],
    ['assigned by another member to a third one', { assigneeId: 'bob', assignedById: 'ann' }, 'none'],
    ['assigned to the user, deleted', { assigneeId: 'me', deletedAt: '2025-01-02T08:00:00.000Z' }, 'none'],
    [
      'assigned by the user, deleted',
      { assigneeId: 'ann', assignedById: 'me', deletedAt: '2025-01-02T08:00:00.000Z' },
      'none',
    ],
    ['assigned by the user to nobody', { assigneeId: null, assignedById: 'me' }, 'none'],
  ] as const)('an item %s is in %s', async (_name, fields, list) => {
    const { own, assignments } = await setUp('me');
    await waitFor(() => assignments.rows.value.length === 2);
    await own.ctx.items.put(makeItem('probe', fields));
    own.bus.notifyChange();
    const has = (rows: readonly { item: { id: string } }[]) => rows.some((row) => row.item.id === 'probe');
    const expected = { rows: list === 'rows', delegated: false };
    await waitFor(() => has(assignments.rows.value) === expected.rows);
    // Both lists come from one reload: the delegated one is settled once rows is.
    await waitFor(() => assignments.delegated.value.length === 1);
    expect(has(assignments.delegated.value)).toBe(expected.delegated);
  });

  it('follows completion, reopening and unassigning', async () => {
    const { own, assignments } = await setUp('me');
    await waitFor(() => assignments.rows.value.length === 2);
    await completeItem(own, 'own-mine');
    await waitFor(() => assignments.rows.value.length === 1);
    await uncompleteItem(own, 'own-mine');
    await waitFor(() => assignments.rows.value.length === 2);
    await assignItem(own, 'own-given', null, 'me');
    await waitFor(() => assignments.delegated.value.length === 0);
    expect((await own.ctx.items.get('own-given'))?.assignedById).toBeNull();
    await removeItem(own, 'own-mine');
    await waitFor(() => assignments.rows.value.length === 1);
  });

  it('replaces a completed repeating row by its next occurrence, which keeps the assignment', async () => {
    const { own, assignments } = await setUp('me');
    await own.ctx.items.put(
      makeItem('daily', {
        assigneeId: 'me',
        assignedById: 'boss',
        scheduledFor: '2025-01-01',
        recurrence: { freq: 'daily' },
      }),
    );
    own.bus.notifyChange();
    await waitFor(() => assignments.rows.value.length === 3);
    await assignments.complete(assignments.rows.value.find((row) => row.item.id === 'daily')!);
    await waitFor(
      () =>
        assignments.rows.value.length === 3 && !assignments.rows.value.some((row) => row.item.id === 'daily'),
    );
    const next = assignments.rows.value.find((row) => row.item.recurrence)!;
    expect([next.item.assigneeId, next.item.assignedById, next.scopeId]).toEqual(['me', 'boss', null]);
  });

  it('keeps the lists when a read fails, and a row whose completion fails stays', async () => {
    const { own, team, assignments } = await setUp('me');
    await waitFor(() => assignments.rows.value.length === 2);
    const before = assignments.rows.value;
    const failing = (engine: AppEngine) =>
      vi.spyOn(engine.ctx.items, 'all').mockRejectedValueOnce(new Error('read failed'));
    const spy = failing(team);
    own.bus.notifyChange();
    await waitFor(() => spy.mock.calls.length > 0);
    await assignments.complete({ item: makeItem('gone'), scopeId: 'team', scopeName: 'Team' });
    await new Promise<void>((resolve) => queueMicrotask(resolve));
    expect(assignments.rows.value).toBe(before);
  });

  it('drops the rows of a workspace that leaves the aggregation', async () => {
    const { assignments, ids } = await setUp('me');
    await waitFor(() => assignments.rows.value.length === 2);
    ids.value = ['club'];
    await waitFor(() => assignments.rows.value.length === 1);
    expect(summary(assignments.rows.value)).toEqual([['own-mine', null, null]]);
  });

  it('stops listening when its owner goes away', async () => {
    const own = engines();
    const scope = effectScope();
    scope.run(() =>
      useAssignments({
        session: { state: reactive({ userId: 'me', workspaces: [] }) } as unknown as Session,
        scopes: { aggregateIds: computed(() => []) },
        ownEngine: () => own,
      }),
    );
    const reads = vi.spyOn(own.ctx.items, 'all');
    own.bus.notifyChange();
    expect(reads).toHaveBeenCalledTimes(1);
    scope.stop();
    own.bus.notifyChange();
    expect(reads).toHaveBeenCalledTimes(1);
  });
});
