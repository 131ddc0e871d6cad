import { describe, expect, it } from 'vitest';
import type { NavTarget } from '@shell';
import { addContextFor, type RouteContextSources } from './addContextFor';

const sources = (overrides: Partial<RouteContextSources> = {}): RouteContextSources => ({
  projectArea: (id) => (id === 'p-in-area' ? 'a1' : null),
  anytimeType: () => null,
  now: () => new Date(2025, 2, 9, 0, 1),
  ...overrides,
});

describe('the add context of the place on screen', () => {
  it.each<[string, NavTarget, Partial<RouteContextSources>, object]>([
    [
      'a project in an area',
      { kind: 'project', id: 'p-in-area' },
      {},
      { projectId: 'p-in-area', areaId: 'a1' },
    ],
    ['a project without an area', { kind: 'project', id: 'p' }, {}, { projectId: 'p', areaId: null }],
    ['an area', { kind: 'area', id: 'a1' }, {}, { areaId: 'a1' }],
    ['Anytime', { kind: 'anytime' }, {}, { inbox: false }],
    [
      'Anytime filtered to ideas',
      { kind: 'anytime' },
      { anytimeType: () => 'idea' },
      { inbox: false, type: 'idea' },
    ],
    ['Someday', { kind: 'someday' }, {}, { someday: true }],
    ['Upcoming just after midnight', { kind: 'upcoming' }, {}, { scheduledFor: '2025-03-10', inbox: false }],
    ['Today (and the tag screen, which reads as Today)', { kind: 'today' }, {}, { today: true }],
    ['Inbox', { kind: 'inbox' }, {}, {}],
    ['an item', { kind: 'item', id: 'i' }, {}, {}],
  ])('%s', (_name, target, overrides, context) => {
    expect(addContextFor(target, sources(overrides))).toEqual(context);
  });
});
