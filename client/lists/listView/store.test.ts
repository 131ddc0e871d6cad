import { describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import { defaultGroupBy, isBoardGroupable, viewOptions } from './defaults';
import { switchListLayout } from './layout';
import {
  ANYTIME_BY_PLACE_FLAG,
  groupAnytimeByPlaceOnce,
  migrateListViewsOnce,
  preferHeadingGroup,
  PROJECT_HEADINGS_FLAG,
} from './migrations';
import { createListViewStore, LIST_VIEW_STORAGE_KEY, type ListViewStorage } from './store';
import type { ListViewState } from './types';

class MemoryStorage implements ListViewStorage {
  readonly entries = new Map<string, string>();
  writes = 0;
  failWrites = false;
  constructor(initial: Record<string, string> = {}) {
    for (const [key, value] of Object.entries(initial)) this.entries.set(key, value);
  }
  getItem(key: string): string | null {
    return this.entries.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.failWrites) throw new DOMException('full', 'QuotaExceededError');
    this.writes += 1;
    this.entries.set(key, value);
  }
}

const stored = (views: Record<string, Partial<ListViewState>>) =>
  new MemoryStorage({ [LIST_VIEW_STORAGE_KEY]: JSON.stringify(views) });
const savedViews = (storage: MemoryStorage) =>
  JSON.parse(storage.getItem(LIST_VIEW_STORAGE_KEY) ?? '{}') as Record<string, ListViewState>;
const settle = () => new Promise<void>((resolve) => queueMicrotask(resolve));

describe('loading a view', () => {
  it('stores a new view at once as the defaults merged with the initial view', async () => {
    const storage = new MemoryStorage();
    const { state } = createListViewStore(storage).useListView('anytime', { groupBy: 'place' });
    await settle();
    expect(state).toMatchObject({ layout: 'list', groupBy: 'place', sort: 'manual', showEmpty: true });
    expect(savedViews(storage).anytime).toMatchObject({
      groupBy: 'place',
      displayProps: ['priority', 'date', 'subtasks', 'tags'],
      knownProps: ['priority', 'date', 'subtasks', 'tags'],
    });
  });

  it.each<[string, Partial<ListViewState>, string[]]>([
    [
      'switches on a property newer than the stored state',
      { displayProps: ['priority', 'date'] },
      ['priority', 'date', 'tags'],
    ],
    [
      'keeps an empty choice that knew every property',
      { displayProps: [], knownProps: ['priority', 'date', 'subtasks', 'tags'] },
      [],
    ],
    [
      'orders the stored choice canonically',
      { displayProps: ['tags', 'priority'], knownProps: ['priority', 'date', 'subtasks', 'tags'] },
      ['priority', 'tags'],
    ],
  ])('%s', (_name, state, shown) => {
    const store = createListViewStore(stored({ inbox: state }));
    expect(store.useListView('inbox').state.displayProps).toEqual(shown);
  });

  it('hands the same live state to every holder of one view', async () => {
    const storage = new MemoryStorage();
    const store = createListViewStore(storage);
    const first = store.useListView('anytime').state;
    const second = store.useListView('anytime').state;
    expect(second).toBe(first);
    first.filterPriority = 'high';
    await settle();
    expect(savedViews(storage).anytime?.filterPriority).toBe('high');
  });

  it('keeps stored fields it does not know and a grouping the view no longer offers', () => {
    const store = createListViewStore(
      stored({ inbox: { groupBy: 'area', futureField: 7 } as Partial<ListViewState> }),
    );
    expect(store.useListView('inbox').state).toMatchObject({ groupBy: 'area', futureField: 7 });
  });

  it.each([
    ['invalid JSON', new MemoryStorage({ [LIST_VIEW_STORAGE_KEY]: '{oops' })],
    ['a JSON array', new MemoryStorage({ [LIST_VIEW_STORAGE_KEY]: '[1]' })],
    [
      'a storage that throws',
      {
        getItem: () => {
          throw new Error('denied');
        },
        setItem: () => {
          throw new Error('denied');
        },
      },
    ],
    ['no storage', null],
  ])('works from defaults over %s', async (_name, storage) => {
    const store = createListViewStore(storage);
    const { state } = store.useListView('inbox');
    state.sort = 'title';
    await settle();
    expect(store.useListView('inbox').state.sort).toBe('title');
  });
});

describe('persisting', () => {
  it('writes the whole map once per task, also for a change inside displayProps', async () => {
    const storage = new MemoryStorage();
    const store = createListViewStore(storage);
    const inbox = store.useListView('inbox').state;
    const tag = store.useListView('tag').state;
    await settle();
    const before = storage.writes;
    inbox.sort = 'title';
    tag.layout = 'board';
    inbox.displayProps.pop();
    await settle();
    expect(storage.writes - before).toBe(1);
    expect(savedViews(storage)).toMatchObject({
      inbox: { sort: 'title', displayProps: ['priority', 'date', 'subtasks'] },
      tag: { layout: 'board' },
    });
  });

  it('flushes a pending change on pagehide and ignores a failed write', async () => {
    const storage = new MemoryStorage();
    const page = new EventTarget();
    const store = createListViewStore(storage, page);
    const { state } = store.useListView('inbox');
    await settle();
    state.groupBy = 'type';
    page.dispatchEvent(new Event('pagehide'));
    expect(savedViews(storage).inbox?.groupBy).toBe('type');
    storage.failWrites = true;
    state.groupBy = 'priority';
    await settle();
    expect(state.groupBy).toBe('priority');
  });

  it('reset returns to the defaults and the initial view, in the same live object', async () => {
    const storage = stored({
      'project:p1': { groupBy: 'priority', sort: 'title', futureField: 1 } as Partial<ListViewState>,
    });
    const store = createListViewStore(storage);
    const handle = store.useListView('project:p1', { groupBy: 'heading' });
    const live = handle.state;
    handle.reset();
    await nextTick();
    expect(live).toBe(handle.state);
    expect(live).toMatchObject({ groupBy: 'heading', sort: 'manual' });
    expect('futureField' in live).toBe(false);
    await settle();
    expect(savedViews(storage)['project:p1']?.groupBy).toBe('heading');
  });
});

describe('layouts and default groupings', () => {
  const project = viewOptions('project:p1').caps;
  const narrow = { ...viewOptions('x').caps, groupBy: ['none', 'place'] as ListViewState['groupBy'][] };

  it('restores "heading" after list → board → list on a project view', () => {
    const state = createListViewStore(null).useListView(
      'project:p1',
      viewOptions('project:p1').initial,
    ).state;
    switchListLayout(state, project, 'board');
    expect(state).toMatchObject({ layout: 'board', groupBy: 'status', listGroupBy: 'heading' });
    state.groupBy = 'priority';
    switchListLayout(state, project, 'list');
    expect(state).toMatchObject({ layout: 'list', groupBy: 'heading', boardGroupBy: 'priority' });
    switchListLayout(state, project, 'board');
    expect(state.groupBy).toBe('priority');
  });

  it('keeps one column when the view offers only "none" and "place"', () => {
    const state = createListViewStore(null).useListView('x').state;
    switchListLayout(state, narrow, 'board');
    expect(state.groupBy).toBe('none');
  });

  it.each<[string, ListViewState['layout'], string]>([
    ['inbox', 'list', 'none'],
    ['inbox', 'board', 'type'],
    ['anytime', 'board', 'type'],
    ['project:p', 'list', 'heading'],
    ['project:p', 'board', 'status'],
    ['logbook:days', 'board', 'day'],
  ])('defaultGroupBy(%s, %s) is %s', (viewId, layout, groupBy) => {
    expect(defaultGroupBy(viewOptions(viewId).caps, layout)).toBe(groupBy);
  });

  it.each([
    ['place', false],
    ['none', false],
    ['priority', true],
    ['status', false],
  ])('isBoardGroupable(%s) on the Inbox is %s', (groupBy, expected) => {
    expect(isBoardGroupable(groupBy as ListViewState['groupBy'], viewOptions('inbox').caps)).toBe(expected);
  });
});

describe('once-only migrations', () => {
  it('moves project views to headings once, leaving other choices alone', () => {
    const storage = stored({
      'project:a': { groupBy: 'none' },
      'project:b': { groupBy: 'priority' },
      'project:c': { layout: 'board', groupBy: 'status', listGroupBy: 'status' },
      'area:x': { groupBy: 'none' },
    });
    const store = createListViewStore(storage);
    migrateListViewsOnce(PROJECT_HEADINGS_FLAG, 'project:', preferHeadingGroup, store);
    expect(store.views['project:a']?.groupBy).toBe('heading');
    expect(store.views['project:b']?.groupBy).toBe('priority');
    expect(store.views['project:c']).toMatchObject({ groupBy: 'status', listGroupBy: 'heading' });
    expect(store.views['area:x']?.groupBy).toBe('none');
    expect(storage.getItem(PROJECT_HEADINGS_FLAG)).toBe('1');
    store.views['project:a']!.groupBy = 'none';
    migrateListViewsOnce(PROJECT_HEADINGS_FLAG, 'project:', preferHeadingGroup, store);
    expect(store.views['project:a']?.groupBy).toBe('none');
  });

  it('leaves the flag unset when the migration fails, so it runs again', () => {
    const storage = stored({ 'project:a': { groupBy: 'none' } });
    const store = createListViewStore(storage);
    migrateListViewsOnce(
      PROJECT_HEADINGS_FLAG,
      'project:',
      () => {
        throw new Error('broken');
      },
      store,
    );
    expect(storage.getItem(PROJECT_HEADINGS_FLAG)).toBeNull();
    migrateListViewsOnce(PROJECT_HEADINGS_FLAG, 'project:', preferHeadingGroup, store);
    expect(store.views['project:a']?.groupBy).toBe('heading');
  });

  it('groups Anytime by place once, keeping a board', () => {
    const storage = stored({ anytime: { groupBy: 'type' } });
    const store = createListViewStore(storage);
    const { state } = store.useListView('anytime', { groupBy: 'place' });
    groupAnytimeByPlaceOnce(state, store);
    expect(state.groupBy).toBe('place');
    state.groupBy = 'type';
    groupAnytimeByPlaceOnce(state, store);
    expect(state.groupBy).toBe('type');
    expect(storage.getItem(ANYTIME_BY_PLACE_FLAG)).toBe('1');

    const boardStore = createListViewStore(stored({ anytime: { layout: 'board', groupBy: 'priority' } }));
    const board = boardStore.useListView('anytime').state;
    groupAnytimeByPlaceOnce(board, boardStore);
    expect(board.groupBy).toBe('priority');
  });
});
