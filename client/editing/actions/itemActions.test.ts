import { describe, expect, it, vi } from 'vitest';
import type { Item, ItemReminder } from '@core';
import { makeItem, richTextDoc } from '@core/testing';
import { useI18n } from '@i18n';
import type { MenuNode } from '@ui';
import {
  dayKeyAtHour,
  duplicateInput,
  findMenuNode,
  itemActionNodes,
  itemUrl,
  type ItemActionOptions,
} from './itemActions';
import { recordingSources } from '../testing/itemActionSources';

const { t, momentLabel } = useI18n();

const OPTIONS: ItemActionOptions = { level: 'standard', focus: () => {}, del: () => {} };

/** The entries as an id tree: a parent as [id, children]. */
function tree(nodes: readonly MenuNode[]): unknown[] {
  return nodes.map((node) => (node.children ? [node.id, tree(node.children)] : node.id));
}
const ids = (nodes: readonly MenuNode[]) => nodes.map((node) => node.id);
const childrenOf = (nodes: readonly MenuNode[], id: string) =>
  nodes.find((node) => node.id === id)!.children!;
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

const PLACED = { inbox: false, areaId: 'a1' };
const WHEN = ['today', 'this-evening', 'tomorrow', 'weekend', 'next-week', 'next-month'];
const REMIND = ['r-hour', 'r-tomorrow', 'r-week', 'r-month'];
const COPY = ['copy-id', 'copy-url', 'copy-title', 'copy-title-link', 'copy-desc-md', 'copy-content-md'];
const TYPES = ['ty-task', 'ty-idea', 'ty-note', 'ty-goal', 'ty-question', 'ty-decision'];
const PRIORITY = ['p-none', 'p-urgent', 'p-high', 'p-normal', 'p-low'];
const PROJECT = ['pr-inbox', 'pr-standalone', 'pr-p1', 'pr-p2', 'sep-pr', 'pr-new'];
const RELATED = ['subtask', 'similar'];
const OPEN_IN = ['open-tab', 'open-copy'];

function expectedTree(head: string[], heading?: unknown[]) {
  return [
    ...head,
    'someday',
    'sep1',
    ['when', WHEN],
    ['priority', PRIORITY],
    ['project', PROJECT],
    ...(heading ? [['heading', heading]] : []),
    ['type', TYPES],
    'sep2',
    ['create-related', RELATED],
    ['remind', REMIND],
    'sep3',
    ['copy', COPY],
    ['open-in', OPEN_IN],
    'duplicate',
    'sep4',
    'delete',
  ];
}

describe('itemActionNodes entries', () => {
  it.each<[string, Item, unknown[]]>([
    ['an idea', makeItem('i', { type: 'idea', ...PLACED }), expectedTree([])],
    ['an open task', makeItem('i', PLACED), expectedTree(['toggle', 'focus'])],
    [
      'a completed task',
      makeItem('i', { ...PLACED, completedAt: '2026-12-20T10:00:00.000Z' }),
      expectedTree(['toggle']),
    ],
    ['an Inbox item', makeItem('i', { inbox: true }), expectedTree(['process', 'toggle', 'focus'])],
    [
      'a project item with headings',
      makeItem('i', { inbox: false, projectId: 'p1', areaId: 'a1', headingId: 'h1' }),
      expectedTree(['toggle', 'focus'], ['hd-none', 'hd-h1', 'hd-h2']),
    ],
    [
      'an item of a project without headings',
      makeItem('i', { inbox: false, projectId: 'p2' }),
      expectedTree(['toggle', 'focus']),
    ],
  ])('for %s', (_, item, expected) => {
    const { sources } = recordingSources();
    expect(tree(itemActionNodes(item, OPTIONS, sources))).toEqual(expected);
  });

  it('labels a completed task Reopen and checks No heading for a deleted heading', () => {
    const { sources } = recordingSources();
    const done = itemActionNodes(
      makeItem('i', { ...PLACED, completedAt: '2026-12-20T10:00:00.000Z' }),
      OPTIONS,
      sources,
    );
    expect(done.find((node) => node.id === 'toggle')!.label).toBe(t('common.reopen'));
    const gone = itemActionNodes(
      makeItem('i', { inbox: false, projectId: 'p1', headingId: 'h-deleted' }),
      OPTIONS,
      sources,
    );
    const headings = childrenOf(gone, 'heading');
    expect(headings.filter((node) => node.checked).map((node) => node.id)).toEqual(['hd-none']);
    expect(headings.find((node) => node.id === 'hd-h2')!.label).toBe(t('heading.untitled'));
  });

  it('lists the types of each level', () => {
    const { sources } = recordingSources();
    const item = makeItem('i', PLACED);
    expect(ids(childrenOf(itemActionNodes(item, { ...OPTIONS, level: 'simple' }, sources), 'type'))).toEqual([
      'ty-task',
      'ty-idea',
    ]);
    expect(ids(childrenOf(itemActionNodes(item, { ...OPTIONS, level: 'power' }, sources), 'type'))).toEqual([
      ...TYPES,
      'ty-read',
    ]);
  });

  it('offers Pick a date and Text history only with their hooks, Clear date only with a date', () => {
    const { sources } = recordingSources();
    const onPickDate = vi.fn();
    const history = vi.fn();
    const item = makeItem('i', { ...PLACED, scheduledFor: '2026-12-22' });
    const withHooks = itemActionNodes(item, { ...OPTIONS, onPickDate, history }, sources);
    expect(ids(childrenOf(withHooks, 'when'))).toEqual([
      ...WHEN,
      'sep-when',
      'pick-date',
      'sep-clear',
      'clear',
    ]);
    expect(ids(withHooks).slice(-3)).toEqual(['history', 'sep4', 'delete']);
    findMenuNode(withHooks, 'pick-date')!.run!();
    findMenuNode(withHooks, 'history')!.run!();
    expect([onPickDate.mock.calls.length, history.mock.calls.length]).toEqual([1, 1]);
    expect(ids(itemActionNodes(item, OPTIONS, sources))).not.toContain('history');
  });

  it('lists two personal reminders after a separator, each removed by its own id', async () => {
    const reminders = [
      { id: 'pr-a', at: '2026-12-22T08:00:00.000Z' },
      { id: 'pr-b', at: '2026-12-23T17:30:00.000Z' },
    ] as ItemReminder[];
    const { sources, recorded } = recordingSources({ reminders });
    const nodes = itemActionNodes(makeItem('i', PLACED), OPTIONS, sources);
    const remind = childrenOf(nodes, 'remind');
    expect(ids(remind)).toEqual([...REMIND, 'r-sep', 'r-rm-pr-a', 'r-rm-pr-b']);
    expect(remind.at(-1)!.label).toBe(
      `${t('itemMenu.removeReminder')} · ${momentLabel('2026-12-23T17:30:00.000Z')}`,
    );
    findMenuNode(nodes, 'r-rm-pr-b')!.run!();
    await flush();
    expect(recorded.calls).toEqual([['removeReminder', 'pr-b']]);
  });
});

describe('itemActionNodes effects', () => {
  it('moves to the Inbox in one patch and into a project with its area', () => {
    const { sources, recorded } = recordingSources();
    const nodes = itemActionNodes(
      makeItem('i', { inbox: false, projectId: 'p2', scheduledFor: '2026-12-24' }),
      OPTIONS,
      sources,
    );
    findMenuNode(nodes, 'pr-inbox')!.run!();
    findMenuNode(nodes, 'pr-p1')!.run!();
    findMenuNode(nodes, 'pr-standalone')!.run!();
    expect(recorded.calls).toEqual([
      [
        'update',
        'i',
        {
          inbox: true,
          projectId: null,
          areaId: null,
          parentId: null,
          scheduledFor: null,
          someday: false,
          evening: false,
        },
      ],
      ['update', 'i', { projectId: 'p1', areaId: 'a1' }],
      ['update', 'i', { inbox: false, projectId: null, areaId: null }],
    ]);
  });

  it.each([
    ['Saturday', '2026-12-19T10:00:00.000Z', 'weekend', '2026-12-19'],
    ['Monday', '2026-12-21T10:00:00.000Z', 'weekend', '2026-12-26'],
    ['Monday', '2026-12-21T10:00:00.000Z', 'next-week', '2026-12-28'],
    ['Monday', '2026-12-21T10:00:00.000Z', 'today', '2026-12-21'],
  ])('on a %s the %s entry schedules %s', (_, now, id, day) => {
    const { sources, recorded } = recordingSources({ now: () => new Date(now) });
    findMenuNode(itemActionNodes(makeItem('i', PLACED), OPTIONS, sources), id)!.run!();
    expect(recorded.calls).toEqual([['schedule', 'i', day]]);
  });

  it('runs the row keys’ entries by id and skips absent or disabled ones', () => {
    const { sources, recorded } = recordingSources();
    const nodes = itemActionNodes(makeItem('i', PLACED), OPTIONS, sources);
    findMenuNode(nodes, 'this-evening')!.run!();
    findMenuNode(nodes, 'someday')!.run!();
    expect(recorded.calls).toEqual([
      ['setEvening', 'i', true],
      ['setSomeday', 'i', true],
    ]);
    expect(findMenuNode(nodes, 'clear')).toBeUndefined();
    expect(findMenuNode(nodes, 'when')).toBeUndefined();
    expect(findMenuNode([{ id: 'today', run: () => {}, disabled: true }], 'today')).toBeUndefined();
  });

  it('reminds at 09:00 local tomorrow on the day summer time begins, and counts only stored reminders', async () => {
    // 28 March 2026 in Berlin; tomorrow, 29 March, clocks go forward at 02:00.
    const { sources, recorded } = recordingSources({ now: () => new Date('2026-03-28T10:00:00.000Z') });
    findMenuNode(itemActionNodes(makeItem('i', PLACED), OPTIONS, sources), 'r-tomorrow')!.run!();
    await flush();
    expect(recorded.calls).toEqual([
      ['addReminder', '2026-03-29T07:00:00.000Z'],
      ['trackUsage', 'feature_used', { feature: 'reminder' }],
    ]);
    expect(dayKeyAtHour('2026-03-28')).toBe('2026-03-28T08:00:00.000Z');
    const failing = recordingSources({ addReminder: () => Promise.reject(new Error('no space')) });
    findMenuNode(itemActionNodes(makeItem('i', PLACED), OPTIONS, failing.sources), 'r-hour')!.run!();
    await flush();
    expect(failing.recorded.calls).toEqual([]);
  });

  it.each([
    [false, 'https://app.example/item/i'],
    [true, 'corvane-quoma://item/i'],
  ])('copies the item’s texts with desktop %s', async (desktop, url) => {
    const { sources, recorded } = recordingSources({ desktop });
    const item = makeItem('i', { ...PLACED, title: 'Call Anna' });
    const nodes = itemActionNodes(item, OPTIONS, sources);
    for (const id of COPY) findMenuNode(nodes, id)!.run!();
    await flush();
    expect(recorded.copied).toEqual([
      'i',
      url,
      'Call Anna',
      `[Call Anna](${url})`,
      '',
      `# Call Anna\n\n\n\n${url}`,
    ]);
    expect(recorded.toasts.map((toast) => toast.message)).toEqual(Array(6).fill(t('itemMenu.copied')));
    expect(itemUrl('i', desktop, 'https://app.example')).toBe(url);
    expect(ids(childrenOf(nodes, 'open-in'))).toEqual(desktop ? ['open-copy'] : OPEN_IN);
  });

  it('copies a description as Markdown and reports a refused copy', async () => {
    const { sources, recorded } = recordingSources({ copy: () => Promise.reject(new Error('denied')) });
    const body = richTextDoc('Buy milk');
    const nodes = itemActionNodes(makeItem('i', { ...PLACED, body }), OPTIONS, sources);
    findMenuNode(nodes, 'copy-desc-md')!.run!();
    await flush();
    expect(recorded.toasts).toEqual([{ message: t('itemMenu.copyFailed') }]);
  });

  it('duplicates the listed fields, sets the recurrence after the copy exists and offers to open it', async () => {
    const { sources, recorded } = recordingSources();
    const rule = { frequency: 'weekly', interval: 1 } as unknown as Item['recurrence'];
    const item = makeItem('i', {
      title: 'Water',
      type: 'task',
      body: richTextDoc('Twice'),
      projectId: 'p1',
      areaId: 'a1',
      parentId: 'parent',
      headingId: 'h1',
      scheduledFor: '2026-12-24',
      evening: true,
      priority: 'high',
      someday: false,
      tags: ['home'],
      completedAt: '2026-12-20T10:00:00.000Z',
      recurrence: rule,
      dueAt: '2026-12-25T10:00:00.000Z',
    });
    findMenuNode(itemActionNodes(item, OPTIONS, sources), 'duplicate')!.run!();
    await flush();
    expect(recorded.calls).toEqual([
      ['create', duplicateInput(item)],
      ['setRecurrence', 'copy-1', rule],
    ]);
    expect(Object.keys(duplicateInput(item)).sort()).toEqual(
      [
        'title',
        'type',
        'body',
        'projectId',
        'areaId',
        'parentId',
        'scheduledFor',
        'priority',
        'someday',
        'tags',
      ].sort(),
    );
    expect(recorded.toasts[0]).toMatchObject({
      message: t('itemMenu.duplicated'),
      action: { label: t('itemMenu.openInNewTabShort') },
    });
    recorded.toasts[0]!.action!.run();
    expect(recorded.calls.at(-1)).toEqual(['openItem', 'copy-1']);
  });

  it('completes at once from the menu and hands Focus and Delete to the caller', () => {
    const { sources, recorded } = recordingSources();
    const focus = vi.fn();
    const del = vi.fn();
    const nodes = itemActionNodes(makeItem('i', PLACED), { ...OPTIONS, focus, del }, sources);
    findMenuNode(nodes, 'toggle')!.run!();
    findMenuNode(nodes, 'focus')!.run!();
    findMenuNode(nodes, 'delete')!.run!();
    expect(recorded.calls).toEqual([['complete', 'i']]);
    expect([focus.mock.calls.length, del.mock.calls.length]).toEqual([1, 1]);
  });
});
