import { beforeAll, describe, expect, it, vi } from 'vitest';
import { useI18n } from '@i18n';
import type { MenuNode } from '@ui';
import { bulkMenuNodes, type BulkMenuActions } from './bulkMenu';

const { t, setLocale } = useI18n();
beforeAll(() => setLocale('en'));

function actions(): BulkMenuActions & Record<string, ReturnType<typeof vi.fn>> {
  const names = [
    'complete',
    'someday',
    'schedule',
    'evening',
    'pickDate',
    'prioritize',
    'move',
    'remove',
    'exit',
  ];
  return Object.fromEntries(names.map((name) => [name, vi.fn()])) as never;
}

const projects = [
  { id: 'p1', name: 'Garden', areaId: 'home' },
  { id: 'p2', name: 'Taxes', areaId: null },
];
// Wednesday, 6 May 2026, and Saturday, 9 May 2026.
const WEDNESDAY = new Date(2026, 4, 6, 10);
const SATURDAY = new Date(2026, 4, 9, 10);

const find = (nodes: MenuNode[], id: string): MenuNode | undefined =>
  nodes.flatMap((node) => [node, ...(node.children ?? [])]).find((node) => node.id === id);

describe('the bulk menu', () => {
  it('lists its entries in order, the project submenu only when moving is offered', () => {
    const ids = (canMove: boolean) =>
      bulkMenuNodes({ t, now: WEDNESDAY, canMove, projects }, actions()).map((node) => node.id);
    expect(ids(true)).toEqual([
      'complete',
      'someday',
      'sep1',
      'when',
      'priority',
      'project',
      'sep2',
      'delete',
      'sep3',
      'let-go',
    ]);
    expect(ids(false)).not.toContain('project');
    const nodes = bulkMenuNodes({ t, now: WEDNESDAY, canMove: true, projects }, actions());
    expect(find(nodes, 'when')?.children?.map((node) => node.id)).toEqual([
      'today',
      'this-evening',
      'tomorrow',
      'weekend',
      'next-week',
      'next-month',
      'sep-when',
      'pick-date',
      'sep-clear',
      'clear',
    ]);
    expect(find(nodes, 'priority')?.children?.map((node) => node.id)).toEqual([
      'p-none',
      'p-urgent',
      'p-high',
      'p-normal',
      'p-low',
    ]);
    expect(find(nodes, 'project')?.children?.map((node) => node.label)).toEqual([
      t('quickAdd.inbox'),
      t('planning.standalone'),
      'Garden',
      'Taxes',
    ]);
    expect(find(nodes, 'delete')).toMatchObject({ danger: true, shortcut: 'Del', label: t('common.delete') });
    expect(find(nodes, 'clear')).toMatchObject({ danger: true, label: t('datePick.clear') });
  });

  it.each([
    ['today', WEDNESDAY, '2026-05-06'],
    ['tomorrow', WEDNESDAY, '2026-05-07'],
    ['weekend', WEDNESDAY, '2026-05-09'],
    ['weekend', SATURDAY, '2026-05-09'],
    ['next-week', WEDNESDAY, '2026-05-11'],
    ['next-month', WEDNESDAY, '2026-06-06'],
    ['clear', WEDNESDAY, null],
  ])('"%s" on %s schedules for %s', (id, now, day) => {
    const run = actions();
    find(bulkMenuNodes({ t, now, canMove: true, projects }, run), id)?.run?.();
    expect(run.schedule).toHaveBeenCalledExactlyOnceWith(day);
  });

  it.each([
    ['pr-inbox', { inbox: true, projectId: null, areaId: null }],
    ['pr-standalone', { inbox: false, projectId: null, areaId: null }],
    ['pr-p1', { projectId: 'p1', areaId: 'home' }],
    ['pr-p2', { projectId: 'p2', areaId: null }],
  ])('"%s" moves to %o', (id, destination) => {
    const run = actions();
    find(bulkMenuNodes({ t, now: WEDNESDAY, canMove: true, projects }, run), id)?.run?.();
    expect(run.move).toHaveBeenCalledExactlyOnceWith(destination);
  });

  it.each([
    ['complete', 'complete', undefined],
    ['someday', 'someday', undefined],
    ['this-evening', 'evening', undefined],
    ['pick-date', 'pickDate', undefined],
    ['p-none', 'prioritize', null],
    ['p-high', 'prioritize', 'high'],
    ['delete', 'remove', undefined],
    ['let-go', 'exit', undefined],
  ])('"%s" runs %s', (id, action, argument) => {
    const run = actions();
    find(bulkMenuNodes({ t, now: WEDNESDAY, canMove: true, projects }, run), id)?.run?.();
    if (argument === undefined) expect(run[action]).toHaveBeenCalledOnce();
    else expect(run[action]).toHaveBeenCalledExactlyOnceWith(argument);
  });
});
