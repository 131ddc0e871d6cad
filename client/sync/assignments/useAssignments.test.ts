import { describe, expect, it, vi } from 'vitest';
import { computed, reactive, ref } from 'vue';
import { updateItem } from '@core';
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
});
