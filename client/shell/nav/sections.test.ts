import { describe, expect, it } from 'vitest';
import { createMemoryStorage } from '@core/testing';
import { FEATURES_ORDER_STORAGE_KEY, FEATURES_STORAGE_KEY, readSectionOrder } from './sections';
import { buildNavGroups } from './useSidebarNav';
import { createNavSections } from './useNavSections';

function sectionsOver(entries: Record<string, string> = {}) {
  const storage = createMemoryStorage();
  for (const [key, value] of Object.entries(entries)) storage.setItem(key, value);
  return { storage, sections: createNavSections(() => storage) };
}

describe('the stored order of the movable sections', () => {
  it.each([
    ['["someday","anytime"]', ['upcoming', 'someday', 'anytime']],
    ['["anytime","upcoming","someday"]', ['anytime', 'upcoming', 'someday']],
    ['not json', ['upcoming', 'anytime', 'someday']],
    ['{"a":1}', ['upcoming', 'anytime', 'someday']],
    ['["inbox","someday","x","someday"]', ['upcoming', 'someday', 'anytime']],
    [null, ['upcoming', 'anytime', 'someday']],
  ])('%s reads as %o', (stored, order) => expect(readSectionOrder(stored)).toEqual(order));
});

describe('createNavSections', () => {
  it('merges stored switches over the defaults and keeps foreign keys', () => {
    const { sections } = sectionsOver({ [FEATURES_STORAGE_KEY]: '{"trash":false,"evening":false}' });
    expect(sections.isEnabled('trash')).toBe(false);
    expect(sections.isEnabled('logbook')).toBe(true);
    expect(sections.isEnabled('evening')).toBe(false);
    expect(sections.isEnabled('inbox')).toBe(true);
    expect(sections.isEnabled('unknown')).toBe(true);
  });

  it('toggling an id without a key creates it as true, and every change is stored', () => {
    const { sections, storage } = sectionsOver();
    sections.toggle('evening');
    expect(sections.features.evening).toBe(true);
    sections.toggle('logbook');
    expect(JSON.parse(storage.getItem(FEATURES_STORAGE_KEY)!)).toMatchObject({
      evening: true,
      logbook: false,
    });
  });

  it.each([
    [
      'moveTo someday 0',
      (s: ReturnType<typeof createNavSections>) => s.moveTo('someday', 0),
      ['someday', 'upcoming', 'anytime'],
    ],
    [
      'moveTo to its own place',
      (s: ReturnType<typeof createNavSections>) => s.moveTo('anytime', 1),
      ['upcoming', 'anytime', 'someday'],
    ],
    [
      'moveTo outside the order',
      (s: ReturnType<typeof createNavSections>) => s.moveTo('anytime', 3),
      ['upcoming', 'anytime', 'someday'],
    ],
    [
      'moveTo a foreign id',
      (s: ReturnType<typeof createNavSections>) => s.moveTo('inbox', 0),
      ['upcoming', 'anytime', 'someday'],
    ],
    [
      'move upcoming one up',
      (s: ReturnType<typeof createNavSections>) => s.move('upcoming', -1),
      ['upcoming', 'anytime', 'someday'],
    ],
    [
      'move upcoming one down',
      (s: ReturnType<typeof createNavSections>) => s.move('upcoming', 1),
      ['anytime', 'upcoming', 'someday'],
    ],
    [
      'move someday two up',
      (s: ReturnType<typeof createNavSections>) => s.move('someday', -2),
      ['someday', 'anytime', 'upcoming'],
    ],
  ])('%s', (_case, change, order) => {
    const { sections } = sectionsOver();
    change(sections);
    expect(sections.orderedFeatures.value).toEqual(order);
  });

  it('a moved order reads back unchanged after a reload', () => {
    const { sections, storage } = sectionsOver();
    sections.moveTo('someday', 0);
    expect(readSectionOrder(storage.getItem(FEATURES_ORDER_STORAGE_KEY))).toEqual([
      'someday',
      'upcoming',
      'anytime',
    ]);
    expect(createNavSections(() => storage).orderedFeatures.value).toEqual([
      'someday',
      'upcoming',
      'anytime',
    ]);
  });

  it('storage that refuses gives the defaults and drops writes silently', () => {
    const refusing = createNavSections(() => {
      throw new Error('no storage');
    });
    expect(refusing.orderedFeatures.value).toEqual(['upcoming', 'anytime', 'someday']);
    expect(() => refusing.set('trash', false)).not.toThrow();
    expect(refusing.isEnabled('trash')).toBe(false);
  });
});

describe('buildNavGroups', () => {
  const ids = (groups: ReturnType<typeof buildNavGroups>) =>
    groups.map((group) => group.map((row) => row.id));

  it('shows every section with nothing stored', () => {
    const { sections } = sectionsOver();
    expect(ids(buildNavGroups(sections, { today: 2, inbox: 0 }))).toEqual([
      ['inbox'],
      ['today', 'upcoming', 'anytime', 'someday'],
      ['logbook', 'trash'],
    ]);
  });

  it('has two groups with logbook and trash off, and carries only the two counts', () => {
    const { sections } = sectionsOver({
      [FEATURES_STORAGE_KEY]: '{"logbook":false,"trash":false,"anytime":false}',
    });
    const groups = buildNavGroups(sections, { today: 2, inbox: 0 });
    expect(ids(groups)).toEqual([['inbox'], ['today', 'upcoming', 'someday']]);
    expect(groups.flat().map((row) => [row.id, row.count])).toEqual([
      ['inbox', 0],
      ['today', 2],
      ['upcoming', 0],
      ['someday', 0],
    ]);
    expect(groups[0]![0]!.tint).toBe('var(--tint-inbox)');
  });
});
