import { describe, expect, it, vi } from 'vitest';
import type { ItemDragData } from '@lists';
import { inboxDrop, projectsSectionDrop } from './sidebarDrops';

function stores() {
  return {
    items: { update: vi.fn(async () => undefined) },
    projects: { setArea: vi.fn(async () => undefined) },
  };
}

const ITEM: ItemDragData = { kind: 'item', id: 'i1', group: 'project:p1' };
const SHARED_ITEM: ItemDragData = { kind: 'item', id: 'i2', group: 'shared', scopeId: 'w1' };
const PROJECT: ItemDragData = { kind: 'project', id: 'p1', parentId: null };
const CARD: ItemDragData = { kind: 'card', id: 'i3', board: 'inbox' };

describe('the sidebar drop zones', () => {
  it.each([
    [ITEM, true],
    [SHARED_ITEM, false],
    [PROJECT, false],
    [CARD, false],
  ])('the Inbox row takes %o: %s', (payload, accepted) => {
    expect(inboxDrop(stores()).canDrop(payload)).toBe(accepted);
  });

  it('an item dropped on the Inbox row moves into the Inbox without project or area', () => {
    const given = stores();
    inboxDrop(given).onDrop(ITEM);
    expect(given.items.update).toHaveBeenCalledWith('i1', { inbox: true, projectId: null, areaId: null });
  });

  it.each([
    [PROJECT, true],
    [ITEM, false],
    [CARD, false],
  ])('the Projects section takes %o: %s', (payload, accepted) => {
    expect(projectsSectionDrop(stores()).canDrop(payload)).toBe(accepted);
  });

  it('a project dropped on the Projects section leaves its area; a failed write is not thrown', async () => {
    const given = stores();
    given.projects.setArea.mockRejectedValueOnce(new Error('setProjectArea: no project p1'));
    expect(() => projectsSectionDrop(given).onDrop(PROJECT)).not.toThrow();
    expect(given.projects.setArea).toHaveBeenCalledWith('p1', null);
  });
});
