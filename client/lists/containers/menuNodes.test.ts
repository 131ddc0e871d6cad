// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, type ComputedRef } from 'vue';
import { render } from '@testing-library/vue';
import { useProjectsStore, type Area, type Project } from '@core';
import { makeArea, makeProject, richTextDoc, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '@app';
import { useOverlays, useToast } from '@shell';
import { useFavorites, useSession, type Workspace } from '@sync';
import type { MenuNode } from '@ui';
import { useContainerMenuNodes } from './menuNodes';

const { t } = useI18n();
const storeEngine = useStoreEngines();
const toasts = useToast();

const personal: Workspace = { id: 'w-own', name: 'Mine', kind: 'personal', role: 'owner' };
const family: Workspace = { id: 'w-fam', name: 'Family', kind: 'shared', role: 'member' };
const guest: Workspace = { id: 'w-guest', name: 'Club', kind: 'shared', role: 'guest' };
const company: Workspace = { id: 'w-co', name: 'Acme', kind: 'company', role: 'admin' };

function useWorkspaces(active: Workspace, all: Workspace[]) {
  Object.assign(useSession().state, { workspaceId: active.id, activeWorkspace: active, workspaces: all });
}

afterEach(() => {
  useWorkspaces(personal, []);
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  for (const ref of [...useFavorites().favorites.value]) useFavorites().toggle(ref);
});

async function build<T extends Project | Area>(
  record: T,
  kind: 'project' | 'area',
): Promise<{ nodes: ComputedRef<MenuNode[]>; onDelete: ReturnType<typeof vi.fn> }> {
  const engine = storeEngine();
  if (kind === 'project') await engine.ctx.projects.put(record as Project);
  else await engine.ctx.areas.put(record as Area);
  const projects = useProjectsStore();
  await projects.reload();
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  const onDelete = vi.fn();
  let nodes!: ComputedRef<MenuNode[]>;
  render(
    defineComponent({
      setup() {
        nodes = useContainerMenuNodes(
          () =>
            kind === 'project'
              ? { kind, container: projects.byId.get(record.id)! }
              : { kind, container: record as Area },
          { onDelete },
        );
        return () => h('div');
      },
    }),
    { global: { plugins: [router] } },
  );
  return { nodes, onDelete };
}

const ids = (nodes: MenuNode[]) => nodes.map((node) => node.id);
const byId = (nodes: MenuNode[], id: string) => nodes.find((node) => node.id === id);

describe('the project menu', () => {
  it('starts with reopen on a completed project, and reopening shows no toast', async () => {
    const { nodes } = await build(makeProject('p', { completedAt: '2025-01-01T00:00:00.000Z' }), 'project');
    expect(nodes.value[0]).toMatchObject({ id: 'reopen', label: t('common.reopen') });
    await nodes.value[0]!.run!();
    await vi.waitFor(() => expect(useProjectsStore().byId.get('p')?.completedAt ?? null).toBeNull());
    expect(toasts.toasts).toHaveLength(0);
  });

  it('offers the entries in order, "add-note" only while the note is empty', async () => {
    const { nodes } = await build(makeProject('p'), 'project');
    expect(ids(nodes.value)).toEqual([
      'complete',
      'someday',
      'favorite',
      'add-note',
      'add-heading',
      'edit',
      'new-sub',
      'share',
      'delete',
    ]);
    await useProjectsStore().update('p', { note: richTextDoc('Seeds to buy') });
    await vi.waitFor(() => expect(ids(nodes.value)).not.toContain('add-note'));
    await useProjectsStore().update('p', { note: richTextDoc('   ') });
    await vi.waitFor(() => expect(ids(nodes.value)).toContain('add-note'));
  });

  it('labels the favourite entry after the favourites and toggles it', async () => {
    const { nodes } = await build(makeProject('p'), 'project');
    expect(byId(nodes.value, 'favorite')?.label).toBe(t('favorites.add'));
    byId(nodes.value, 'favorite')!.run!();
    expect(byId(nodes.value, 'favorite')?.label).toBe(t('favorites.remove'));
    expect(useFavorites().pinned({ kind: 'project', id: 'p' })).toBe(true);
  });

  it('reads "someday.activate" on a project parked by its own flag', async () => {
    const { nodes } = await build(makeProject('p', { someday: true }), 'project');
    expect(byId(nodes.value, 'someday')?.label).toBe(t('someday.activate'));
  });

  it('hands the delete entry to the menu component', async () => {
    const { nodes, onDelete } = await build(makeProject('p'), 'project');
    const last = nodes.value.at(-1)!;
    expect(last).toMatchObject({ id: 'delete', danger: true });
    last.run!();
    expect(onDelete).toHaveBeenCalledOnce();
  });
});

describe('the move into a shared list', () => {
  it('has one child with two mounted shared lists (one as guest) and a company workspace', async () => {
    useWorkspaces(personal, [personal, family, guest, company]);
    const { nodes } = await build(makeProject('p'), 'project');
    const entry = byId(nodes.value, 'move-to-list');
    expect(entry?.label).toBe(t('entity.moveToList'));
    expect(entry?.children?.map((child) => [child.id, child.label])).toEqual([['move-to-w-fam', 'Family']]);
    expect(ids(nodes.value).slice(-2)).toEqual(['move-to-list', 'delete']);
  });

  it('is missing while a shared workspace is active', async () => {
    useWorkspaces(family, [personal, family, guest]);
    const { nodes } = await build(makeArea('a'), 'area');
    expect(ids(nodes.value)).not.toContain('move-to-list');
  });
});

describe('the area menu', () => {
  it('offers its entries in order', async () => {
    const { nodes } = await build(makeArea('a'), 'area');
    expect(ids(nodes.value)).toEqual(['favorite', 'new-sub', 'new-project', 'edit', 'share', 'delete']);
  });

  it('shares through the share dialog with the root', async () => {
    const { nodes } = await build(makeArea('a', { name: 'Home' }), 'area');
    byId(nodes.value, 'share')!.run!();
    expect(useOverlays().shareRootCtx).toEqual({ table: 'areas', id: 'a', name: 'Home' });
    useOverlays().shareRootCtx = null;
  });
});
