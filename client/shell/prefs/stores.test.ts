import { describe, expect, it } from 'vitest';
import { createMemoryStorage } from '@core/testing';
import { CAPABILITY_STORAGE_KEY, createCapability } from './useCapability';
import { createPreferences, PREFERENCES_STORAGE_KEY } from './usePreferences';

function storageWith(key: string, value?: string): Storage {
  const storage = createMemoryStorage();
  if (value !== undefined) storage.setItem(key, value);
  return storage;
}

describe('preferences', () => {
  it.each([
    ['a fresh device', undefined, { dblClickToCreate: true, showProjectCounts: true }],
    [
      'only showProjectCounts false',
      '{"showProjectCounts":false}',
      { dblClickToCreate: true, showProjectCounts: false },
    ],
    ['invalid JSON', 'not json', { dblClickToCreate: true, showProjectCounts: true }],
  ])('%s reads as the defaults overlaid', (_name, stored, expected) => {
    const storage = storageWith(PREFERENCES_STORAGE_KEY, stored);
    const { prefs } = createPreferences(() => storage)();
    expect(prefs.value).toMatchObject(expected);
    expect(storage.getItem(PREFERENCES_STORAGE_KEY)).toBe(stored ?? null);
  });

  it('writes the whole record, fields of other versions included, as a new object', () => {
    const storage = storageWith(PREFERENCES_STORAGE_KEY, '{"extra":"kept","dblClickToCreate":true}');
    const state = createPreferences(() => storage)();
    const before = state.prefs.value;
    state.setDblClickToCreate(false);
    expect(state.prefs.value).not.toBe(before);
    expect(JSON.parse(storage.getItem(PREFERENCES_STORAGE_KEY)!)).toEqual({
      dblClickToCreate: false,
      showProjectCounts: true,
      extra: 'kept',
    });
  });

  it('keeps the new value in memory when storage refuses', () => {
    const state = createPreferences(() => createMemoryStorage({ refuseWrites: true, refuseReads: true }))();
    state.setShowProjectCounts(false);
    expect(state.prefs.value.showProjectCounts).toBe(false);
  });
});

describe('capability', () => {
  const now = () => new Date('2026-03-04T05:06:07.000Z');

  it.each([
    ['a fresh device', undefined, 'standard', true],
    ['a stored level expert', '{"level":"expert"}', 'standard', true],
    [
      'level simple, onboarded',
      '{"level":"simple","onboardedAt":"2026-01-01T00:00:00.000Z"}',
      'simple',
      false,
    ],
    ['an empty onboardedAt', '{"level":"power","onboardedAt":""}', 'power', true],
    ['invalid JSON', '{', 'standard', true],
  ])('%s reads as level %s, onboarding due %s, and writes nothing', (_name, stored, level, due) => {
    const storage = storageWith(CAPABILITY_STORAGE_KEY, stored);
    const state = createCapability(() => storage, now)();
    expect(state.level.value).toBe(level);
    expect(state.needsOnboarding.value).toBe(due);
    expect(state.profile.value).toEqual({ level, showAreas: level !== 'simple' });
    expect(storage.getItem(CAPABILITY_STORAGE_KEY)).toBe(stored ?? null);
  });

  it('completes onboarding at a level, and resetting makes it due again', () => {
    const storage = storageWith(CAPABILITY_STORAGE_KEY, '{"level":"power","extra":1}');
    const state = createCapability(() => storage, now)();
    state.completeOnboarding('simple');
    expect(storage.getItem(CAPABILITY_STORAGE_KEY)).toBe(
      '{"level":"simple","onboardedAt":"2026-03-04T05:06:07.000Z"}',
    );
    expect(state.needsOnboarding.value).toBe(false);
    expect(state.profile.value.showAreas).toBe(false);
    state.resetOnboarding();
    expect(storage.getItem(CAPABILITY_STORAGE_KEY)).toBe('{"level":"simple"}');
    expect(state.needsOnboarding.value).toBe(true);
    state.setLevel('standard');
    expect(state.profile.value.showAreas).toBe(true);
    expect(storage.getItem(CAPABILITY_STORAGE_KEY)).toBe('{"level":"standard"}');
  });

  it('completes onboarding without a level and keeps the level', () => {
    const storage = storageWith(CAPABILITY_STORAGE_KEY, '{"level":"power"}');
    const state = createCapability(() => storage, now)();
    state.completeOnboarding();
    expect(JSON.parse(storage.getItem(CAPABILITY_STORAGE_KEY)!)).toEqual({
      level: 'power',
      onboardedAt: '2026-03-04T05:06:07.000Z',
    });
  });
});
