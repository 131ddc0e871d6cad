import { describe, expect, it } from 'vitest';
import { itemTypesForLevel } from '@core';
import { useI18n } from '@i18n';
import { LIST_VIEW_DEFAULTS, viewOptions } from '../listView/defaults';
import type { ListViewState } from '../listView/types';
import {
  chooseFilter,
  differsFromDefaults,
  groupOptions,
  matchOptions,
  presetFacet,
  resetToolbarView,
  selectedLabel,
  sortOptions,
  toggleDisplayProp,
  typeName,
} from './toolbarModel';

const { t } = useI18n();
const stateOf = (viewId: string, extra: Partial<ListViewState> = {}): ListViewState => ({
  ...LIST_VIEW_DEFAULTS,
  displayProps: [...LIST_VIEW_DEFAULTS.displayProps],
  ...viewOptions(viewId).initial,
  ...extra,
});

describe('toolbarModel', () => {
  it.each<[string, string, Partial<ListViewState>, boolean]>([
    ['the inbox as it starts', 'inbox', {}, false],
    ['the inbox grouped by type', 'inbox', { groupBy: 'type' }, true],
    ['the inbox sorted by title', 'inbox', { sort: 'title' }, true],
    ['the inbox with one property hidden', 'inbox', { displayProps: ['priority', 'date', 'subtasks'] }, true],
    [
      'the inbox with the properties reordered',
      'inbox',
      { displayProps: ['tags', 'date', 'subtasks', 'priority'] },
      false,
    ],
    ['the inbox filtered by priority', 'inbox', { filterPriority: 'high' }, false],
    ['the Logbook as it starts', 'logbook:days', {}, true],
    [
      'a board with empty columns hidden',
      'inbox',
      { layout: 'board', groupBy: 'type', showEmpty: false },
      true,
    ],
    ['a list with empty columns hidden', 'inbox', { showEmpty: false }, false],
    ['a board on its default columns', 'inbox', { layout: 'board', groupBy: 'type' }, false],
    ['a project list by headings', 'project:p1', {}, false],
  ])('%s differs from its defaults: %s', (_, viewId, extra, differs) => {
    expect(differsFromDefaults(stateOf(viewId, extra), viewOptions(viewId).caps)).toBe(differs);
  });

  it.each<[string, string, Partial<ListViewState>, Partial<ListViewState>]>([
    ['the Logbook', 'logbook:days', {}, { groupBy: 'none', sort: 'manual', layout: 'list' }],
    [
      'a board keeps its layout and filters',
      'anytime',
      { layout: 'board', groupBy: 'priority', showEmpty: false, filterPriority: 'low', sort: 'title' },
      { layout: 'board', groupBy: 'type', showEmpty: true, filterPriority: 'low', sort: 'manual' },
    ],
    [
      'a project board goes back to status columns',
      'project:p1',
      { layout: 'board', groupBy: 'priority', displayProps: [] },
      { groupBy: 'status', displayProps: ['priority', 'date', 'subtasks', 'tags'] },
    ],
  ])('reset of %s', (_, viewId, extra, expected) => {
    const state = stateOf(viewId, extra);
    const { caps } = viewOptions(viewId);
    resetToolbarView(state, caps);
    expect(state).toMatchObject(expected);
    expect(differsFromDefaults(state, caps)).toBe(false);
  });

  it("offers only board-groupable columns in Anytime's board, and every offered grouping in its list", () => {
    const { caps } = viewOptions('anytime');
    expect(groupOptions(caps, true, t).map((option) => option.id)).toEqual(['type', 'priority']);
    expect(groupOptions(caps, false, t).map((option) => option.id)).toEqual([
      'place',
      'none',
      'type',
      'priority',
    ]);
    expect(sortOptions(viewOptions('logbook:days').caps, t).map((option) => option.label)).toEqual([
      t('listView.sortCompleted'),
      t('listView.sortTitle'),
      t('listView.sortCreated'),
    ]);
  });

  it('shows the raw value of a grouping no option has', () => {
    const options = groupOptions(viewOptions('inbox').caps, false, t);
    expect(selectedLabel(options, 'type')).toBe(t('listView.groupType'));
    expect(selectedLabel(options, 'heading')).toBe('heading');
  });

  it.each<[string, string | null]>([
    ['anytime', 'priority'],
    ['logbook:days', 'type'],
    ['inbox', null],
  ])('the filter popover of %s opens on %s', (viewId, facet) => {
    expect(presetFacet(viewOptions(viewId).caps)).toBe(facet);
  });

  it('choosing a value sets the filter, and choosing it again clears it', () => {
    const state = stateOf('inbox');
    chooseFilter(state, 'priority', 'high');
    chooseFilter(state, 'type', 'idea');
    expect([state.filterPriority, state.filterType]).toEqual(['high', 'idea']);
    chooseFilter(state, 'priority', 'low');
    expect(state.filterPriority).toBe('low');
    chooseFilter(state, 'priority', 'low');
    chooseFilter(state, 'type', 'idea');
    expect([state.filterPriority, state.filterType]).toEqual([null, null]);
  });

  it.each<[string, string[]]>([
    ['', ['Urgent', 'High', 'Normal', 'Low']],
    ['   ', ['Urgent', 'High', 'Normal', 'Low']],
    ['HIG', ['High']],
    [' l ', ['Normal', 'Low']],
    ['zz', []],
  ])('matching %j ignores case and surrounding spaces', (query, expected) => {
    const options = ['Urgent', 'High', 'Normal', 'Low'].map((label) => ({ id: label, label }));
    expect(matchOptions(options, query).map((option) => option.label)).toEqual(expected);
  });

  it('keeps the shown properties in canonical order whatever the clicks', () => {
    let shown = toggleDisplayProp(['priority', 'date', 'subtasks', 'tags'], 'date');
    expect(shown).toEqual(['priority', 'subtasks', 'tags']);
    shown = toggleDisplayProp(['tags', 'subtasks'], 'date');
    expect(shown).toEqual(['date', 'subtasks', 'tags']);
  });

  it('names types by the registry in English and by their text in Russian, the raw id when not offered', () => {
    const simple = itemTypesForLevel('simple');
    expect(typeName('task', simple, 'en', t)).toBe(simple.find((type) => type.id === 'task')!.label);
    expect(typeName('idea', simple, 'ru', (key) => `«${key}»`)).toBe('«itemType.idea»');
    expect(simple.some((type) => type.id === 'note')).toBe(false);
    expect(typeName('note', simple, 'en', t)).toBe('note');
  });
});
