import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createBackTracker,
  homePath,
  navTargetOfRoute,
  navTargetPath,
  placeOfRoute,
  type NavTarget,
} from './navigation';

describe('navTargetPath', () => {
  it.each<[NavTarget, string]>([
    [{ kind: 'today' }, '/'],
    [{ kind: 'home' }, '/home'],
    [{ kind: 'inbox' }, '/inbox'],
    [{ kind: 'workspace' }, '/workspace'],
    [{ kind: 'assignments' }, '/assignments'],
    [{ kind: 'project', id: 'p1' }, '/project/p1'],
    [{ kind: 'area', id: 'a1' }, '/area/a1'],
    [{ kind: 'shared', id: 'w:1' }, '/shared/w%3A1'],
    [{ kind: 'item', id: 'i1' }, '/item/i1'],
  ])('%o → %s', (target, path) => expect(navTargetPath(target)).toBe(path));
});

describe('navTargetOfRoute', () => {
  it.each([
    [undefined, {}, { kind: 'today' }],
    ['today', {}, { kind: 'today' }],
    ['today-alias', {}, { kind: 'today' }],
    ['settings-section', { section: 'account' }, { kind: 'settings' }],
    ['project', { id: 'p1' }, { kind: 'project', id: 'p1' }],
    ['area', { id: 'a1' }, { kind: 'area', id: 'a1' }],
    ['item', { id: 'i1' }, { kind: 'item', id: 'i1' }],
    ['shared', { scopeId: 'w1' }, { kind: 'shared', id: 'w1' }],
    ['shared-item', { scopeId: 'w1', itemId: 'i1' }, { kind: 'shared', id: 'w1' }],
    ['upcoming', {}, { kind: 'upcoming' }],
    ['assignments', {}, { kind: 'assignments' }],
    ['tag', { tag: 'x' }, { kind: 'today' }],
    ['join', { token: 't' }, { kind: 'today' }],
    ['unheard-of', {}, { kind: 'today' }],
  ])('%s %o → %o', (name, params, target) => {
    expect(navTargetOfRoute({ name, params })).toEqual(target);
  });
});

describe('placeOfRoute', () => {
  it.each([
    ['tag', { tag: 'x' }, null],
    ['join', { token: 't' }, null],
    ['unheard-of', {}, null],
    [undefined, {}, { kind: 'today' }],
    ['today-alias', {}, { kind: 'today' }],
    ['home', {}, { kind: 'home' }],
    ['settings-section', { section: 'account' }, { kind: 'settings' }],
    ['project', { id: 'p1' }, { kind: 'project', id: 'p1' }],
    ['shared-item', { scopeId: 'w1', itemId: 'i1' }, { kind: 'shared', id: 'w1' }],
  ])('%s %o → %o', (name, params, place) => {
    expect(placeOfRoute({ name, params })).toEqual(place);
  });
});

describe('homePath', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [767, '/home'],
    [768, '/'],
  ])('at %i px is %s', (width, path) => {
    vi.stubGlobal('window', {
      matchMedia: (query: string) => ({ matches: query === '(max-width: 767px)' && width <= 767 }),
    });
    expect(homePath()).toBe(path);
  });

  it('is "/" without a window', () => expect(homePath()).toBe('/'));
});

describe('canGoBack', () => {
  const history = (state: unknown, length: number) => ({ state, length });

  it('compares with the position the entry had when first read', () => {
    const tab = history({ position: 3 }, 5);
    const canGoBack = createBackTracker(tab);
    expect(canGoBack()).toBe(false);
    tab.state = { position: 4 };
    expect(canGoBack()).toBe(true);
    tab.state = { position: 2 };
    expect(canGoBack()).toBe(false);
  });

  it.each([
    ['a desktop window with one entry', 1, 0],
    ['a tab with an earlier entry in front', 2, 1],
    ['a tab with three earlier entries', 4, 3],
  ])('%s: the router’s first stamp is not a way back', (_name, length, firstPosition) => {
    const tab = history(null, length);
    const canGoBack = createBackTracker(tab);
    tab.state = { position: firstPosition };
    expect(canGoBack()).toBe(false);
    tab.state = { position: firstPosition + 1 };
    expect(canGoBack()).toBe(true);
  });

  it('is false without a history', () => expect(createBackTracker(null)()).toBe(false));
});
