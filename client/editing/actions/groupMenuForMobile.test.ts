import { describe, expect, it } from 'vitest';
import type { MenuNode } from '@ui';
import { groupMenuForMobile } from './groupMenuForMobile';

const nodesOf = (ids: string[]): MenuNode[] =>
  ids.map((id) => (id.startsWith('sep') ? { id, separator: true } : { id, label: id }));

const ROW_MENU = [
  'process',
  'toggle',
  'focus',
  'someday',
  'sep1',
  'when',
  'priority',
  'project',
  'heading',
  'type',
  'sep2',
  'create-related',
  'remind',
  'sep3',
  'copy',
  'open-in',
  'duplicate',
  'sep4',
  'delete',
];

describe('groupMenuForMobile', () => {
  it('keeps the main entries, gathers the rest under More and puts Delete last', () => {
    const grouped = groupMenuForMobile(
      nodesOf([...ROW_MENU.slice(0, -2), 'history', 'sep4', 'delete']),
      'More',
    );
    expect(grouped.map((node) => node.id)).toEqual([
      'process',
      'toggle',
      'focus',
      'someday',
      'sep1',
      'when',
      'priority',
      'project',
      'heading',
      'type',
      'sep-mobile-more',
      'mobile-more',
      'sep-mobile-delete',
      'delete',
    ]);
    const more = grouped.find((node) => node.id === 'mobile-more')!;
    expect(more.label).toBe('More');
    expect(more.children!.map((node) => node.id)).toEqual([
      'create-related',
      'remind',
      'copy',
      'open-in',
      'duplicate',
      'history',
    ]);
  });

  it('leaves out More without its entries and Delete without a delete entry', () => {
    expect(
      groupMenuForMobile(nodesOf(['toggle', 'sep1', 'when', 'sep2']), 'More').map((node) => node.id),
    ).toEqual(['toggle', 'sep1', 'when']);
  });
});
