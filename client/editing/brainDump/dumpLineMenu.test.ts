import { describe, expect, it, vi } from 'vitest';
import { itemTypesForLevel } from '@core';
import type { TextFunction } from '@i18n';
import type { MenuNode } from '@ui';
import type { DumpLine } from '../capture/captureTypes';
import { interpretDumpLine } from '../capture/dumpLines';
import { dumpLineMenu, type DumpLineMenuActions, type DumpLineMenuSources } from './dumpLineMenu';
import type { CaptureWhen } from '@shell';

const t = ((key: string, params?: Record<string, unknown>) =>
  params ? `${key}(${Object.values(params).join(',')})` : key) as TextFunction;

function sources(now: Date, defaultWhen: CaptureWhen | null = null): DumpLineMenuSources {
  return {
    t,
    types: itemTypesForLevel('standard'),
    areas: [{ id: 'a1', name: 'Home', color: 'green' }],
    projects: [{ id: 'p1', name: 'Garden', areaId: 'a1' }],
    defaultPlace: { inbox: true, projectId: null, areaId: null },
    defaultWhen,
    placeName: () => 'Inbox',
    whenLabel: (when) => (when?.day ? `day ${when.day}` : 'none'),
    now,
  };
}

type MockedActions = { [K in keyof DumpLineMenuActions]: ReturnType<typeof vi.fn> };

function actions(): MockedActions {
  return {
    setType: vi.fn(),
    setWhen: vi.fn(),
    setPriority: vi.fn(),
    setPlace: vi.fn(),
    pickDate: vi.fn(),
    remove: vi.fn(),
  };
}

function menuOf(line: DumpLine, now: Date, defaultWhen: CaptureWhen | null = null) {
  const reading = interpretDumpLine(
    line,
    { place: { inbox: true, projectId: null, areaId: null }, when: defaultWhen },
    now,
  );
  const done = actions();
  const nodes = dumpLineMenu(
    line,
    reading,
    sources(now, defaultWhen),
    done as unknown as DumpLineMenuActions,
  );
  const section = (id: string) => nodes.find((node) => node.id === id)?.children ?? [];
  return { nodes, section, done };
}

const ids = (nodes: readonly MenuNode[]) => nodes.filter((node) => !node.separator).map((node) => node.id);
const run = (nodes: readonly MenuNode[], id: string) => nodes.find((node) => node.id === id)?.run?.();

describe('the brain-dump line menu', () => {
  it('lists its sections in order, ending in a dangerous remove', () => {
    const { nodes, done } = menuOf({ id: 'l', text: 'Task' }, new Date(2026, 2, 11, 12));
    expect(nodes.map((node) => node.id)).toEqual([
      'type',
      'when',
      'priority',
      'place',
      'sep-remove',
      'remove',
    ]);
    expect(nodes.at(-1)?.danger).toBe(true);
    run(nodes, 'remove');
    expect(done.remove).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a Wednesday', new Date(2026, 2, 11, 12), '2026-03-14', '2026-03-16'],
    ['a Saturday gives itself as the weekend', new Date(2026, 2, 14, 12), '2026-03-14', '2026-03-16'],
    ['a Sunday gives the Saturday six days on', new Date(2026, 2, 15, 12), '2026-03-21', '2026-03-16'],
    ['a Monday gives the Monday a week on', new Date(2026, 2, 16, 12), '2026-03-21', '2026-03-23'],
  ])('on %s sets the weekend and next week days', (_name, now, weekend, nextWeek) => {
    const { section, done } = menuOf({ id: 'l', text: 'Task' }, now);
    run(section('when'), 'weekend');
    run(section('when'), 'next-week');
    expect(done.setWhen.mock.calls).toEqual([
      [{ day: weekend, evening: false, someday: false }],
      [{ day: nextWeek, evening: false, someday: false }],
    ]);
  });

  it.each<[string, DumpLine, CaptureWhen | null, string[], string | null]>([
    [
      'a plain line',
      { id: 'l', text: 'Task' },
      null,
      ['today', 'evening', 'tomorrow', 'weekend', 'next-week', 'someday', 'pick'],
      null,
    ],
    [
      'a typed day',
      { id: 'l', text: 'Task tomorrow' },
      null,
      ['today', 'evening', 'tomorrow', 'weekend', 'next-week', 'someday', 'pick', 'no-date'],
      'tomorrow',
    ],
    [
      'its own day with a default',
      { id: 'l', text: 'Task', when: { day: '2026-03-11', evening: false, someday: false } },
      { day: '2026-03-12', evening: false, someday: false },
      [
        'today',
        'evening',
        'tomorrow',
        'weekend',
        'next-week',
        'someday',
        'pick',
        'no-date',
        'as-rest',
        'as-typed',
      ],
      'today',
    ],
    [
      'its own undated when',
      { id: 'l', text: 'Task tomorrow', when: { day: null, evening: false, someday: false } },
      null,
      ['today', 'evening', 'tomorrow', 'weekend', 'next-week', 'someday', 'pick', 'as-typed'],
      null,
    ],
    [
      'typed someday',
      { id: 'l', text: 'Task someday' },
      null,
      ['today', 'evening', 'tomorrow', 'weekend', 'next-week', 'someday', 'pick', 'no-date'],
      'someday',
    ],
  ])('offers the when entries for %s', (_name, line, defaultWhen, entries, checked) => {
    const { section } = menuOf(line, new Date(2026, 2, 11, 12), defaultWhen);
    expect(ids(section('when'))).toEqual(entries);
    expect(
      section('when')
        .filter((node) => node.checked)
        .map((node) => node.id),
    ).toEqual(checked ? [checked] : []);
  });

  it('checks the line’s own place and priority, and sets a project with its area', () => {
    const line: DumpLine = {
      id: 'l',
      text: 'Task',
      place: { projectId: 'p1', areaId: 'a1' },
      priority: 'high',
    };
    const { section, done } = menuOf(line, new Date(2026, 2, 11, 12));
    expect(ids(section('place'))).toEqual(['pl-all', 'pl-inbox', 'pl-none', 'pl-aa1', 'pl-pp1']);
    expect(
      section('place')
        .filter((node) => node.checked)
        .map((node) => node.id),
    ).toEqual(['pl-pp1']);
    expect(
      section('priority')
        .filter((node) => node.checked)
        .map((node) => node.id),
    ).toEqual(['p-high']);
    run(section('place'), 'pl-aa1');
    run(section('place'), 'pl-all');
    expect(done.setPlace.mock.calls).toEqual([[{ projectId: null, areaId: 'a1' }], [null]]);
  });

  it('checks the type the line reads as and sets a chosen one', () => {
    const { section, done } = menuOf({ id: 'l', text: 'Idea: a reading nook' }, new Date(2026, 2, 11, 12));
    expect(
      section('type')
        .filter((node) => node.checked)
        .map((node) => node.id),
    ).toEqual(['ty-idea']);
    run(section('type'), 'ty-task');
    expect(done.setType).toHaveBeenCalledWith('task');
  });
});
