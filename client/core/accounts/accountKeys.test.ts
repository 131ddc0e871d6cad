import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryStorage } from '../testing/memoryStorage';
import {
  accountKeyFor,
  currentWorkspaceId,
  dbNameFor,
  perAccountStorageKey,
  personalWorkspaceId,
  readAccountKey,
  setCurrentAccountKey,
  workspaceAccountKey,
  writeAccountKey,
} from './accountKeys';

afterEach(() => {
  vi.unstubAllGlobals();
  setCurrentAccountKey('anon');
});

describe('stored account key', () => {
  it.each([
    ['absent', undefined, 'anon'],
    ['empty', '', 'anon'],
    ['a workspace key', 'w:abc', 'w:abc'],
  ])('reads %s as %s', (_name, stored, expected) => {
    const storage = createMemoryStorage();
    if (stored !== undefined) storage.setItem('corvane.account', stored);
    vi.stubGlobal('localStorage', storage);
    expect(readAccountKey()).toBe(expected);
  });

  it('reads "anon" when storage refuses or is missing, and reports a refused write', () => {
    vi.stubGlobal('localStorage', createMemoryStorage({ refuseReads: true, refuseWrites: true }));
    expect(readAccountKey()).toBe('anon');
    expect(writeAccountKey('u:1')).toBe(false);
    vi.stubGlobal('localStorage', undefined);
    expect(readAccountKey()).toBe('anon');
    expect(writeAccountKey('u:1')).toBe(false);
  });

  it('writes the key that is read back', () => {
    vi.stubGlobal('localStorage', createMemoryStorage());
    expect(writeAccountKey('u:7')).toBe(true);
    expect(readAccountKey()).toBe('u:7');
  });

  it('derives per-account storage keys from the key stored at each call', () => {
    const storage = createMemoryStorage();
    vi.stubGlobal('localStorage', storage);
    expect(perAccountStorageKey('corvane.last-export')).toBe('corvane.last-export');
    storage.setItem('corvane.account', 'w:abc');
    expect(perAccountStorageKey('corvane.last-export')).toBe('corvane.last-export::w:abc');
  });
});

describe('key forms and names', () => {
  it.each([
    [accountKeyFor('u1', 'ws1'), 'w:ws1'],
    [accountKeyFor('u1', null), 'u:u1'],
    [accountKeyFor(null, ''), 'anon'],
    [workspaceAccountKey('ws1'), 'w:ws1'],
    [workspaceAccountKey(''), 'anon'],
    [dbNameFor('anon'), 'corvane'],
    [dbNameFor('u:u1'), 'corvane:u:u1'],
    [dbNameFor('w:ws1'), 'corvane:w:ws1'],
    [personalWorkspaceId('a b/c'), 'personal:a%20b%2Fc'],
  ])('%s is %s', (actual, expected) => {
    expect(actual).toBe(expected);
  });

  it.each([
    ['anon', null],
    ['u:a b', 'personal:a%20b'],
    ['w:team-1', 'team-1'],
  ])('the current workspace of %s is %s', (key, expected) => {
    setCurrentAccountKey(key);
    expect(currentWorkspaceId()).toBe(expected);
  });
});
