import { Dexie } from 'dexie';
import { dbNameFor, scopeBlobDbName, workspaceAccountKey } from '@core';
import { createMemoryStorage } from '@core/testing';
import { describe, expect, it, vi } from 'vitest';
import { deleteDatabaseNow, purgeRevokedScopes } from './purge';
import { readScopeRecord, recordScope, SCOPE_RECORD_PREFIX, writeScopeRecord } from './scopes';

function dependencies(storage: Storage) {
  const calls: string[] = [];
  return {
    calls,
    deps: {
      storage,
      forgetAttachmentService: (id: string) => calls.push(`forget ${id}`),
      closeScopeEngine: (id: string) => calls.push(`close ${id}`),
      deleteDatabase: async (name: string) => {
        calls.push(`delete ${name}`);
      },
    },
  };
}

describe('purgeRevokedScopes', () => {
  it('deletes both databases of recorded workspaces the account lost and keeps the others', async () => {
    const storage = createMemoryStorage();
    writeScopeRecord(storage, 'u1', ['w-kept', 'w-gone', 'w-left']);
    const { calls, deps } = dependencies(storage);
    const purged = await purgeRevokedScopes('u1', ['w-own', 'w-kept', 'w-never'], deps);
    expect(purged).toEqual(['w-gone', 'w-left']);
    const gone = workspaceAccountKey('w-gone');
    expect(calls.slice(0, 4)).toEqual([
      'forget w-gone',
      'close w-gone',
      `delete ${dbNameFor(gone)}`,
      `delete ${scopeBlobDbName('w-gone')}`,
    ]);
    expect(calls).toHaveLength(8);
    expect(calls.join('\n')).not.toMatch(/w-never|w-kept/);
    expect(readScopeRecord(storage, 'u1')).toEqual(['w-kept']);
  });

  it('touches nothing when every recorded workspace is still listed', async () => {
    const storage = createMemoryStorage();
    writeScopeRecord(storage, 'u1', ['w-a']);
    const setItem = vi.spyOn(storage, 'setItem');
    const { calls, deps } = dependencies(storage);
    expect(await purgeRevokedScopes('u1', ['w-a'], deps)).toEqual([]);
    expect(calls).toEqual([]);
    expect(setItem).not.toHaveBeenCalled();
  });
});

describe('the scope record', () => {
  it.each([
    ['unreadable text', '{not json', []],
    ['not a list', '{"a":1}', []],
    ['entries that are not texts', '["w-a", 3, null, "w-b"]', ['w-a', 'w-b']],
  ])('reads %s', (_name, text, expected) => {
    const storage = createMemoryStorage();
    storage.setItem(SCOPE_RECORD_PREFIX + 'u1', text);
    expect(readScopeRecord(storage, 'u1')).toEqual(expected);
  });

  it('appends an id once, per user, and ignores write failures', () => {
    const storage = createMemoryStorage();
    recordScope(storage, 'u1', 'w-a');
    recordScope(storage, 'u1', 'w-a');
    recordScope(storage, 'u2', 'w-b');
    expect(readScopeRecord(storage, 'u1')).toEqual(['w-a']);
    expect(readScopeRecord(storage, 'u2')).toEqual(['w-b']);
    vi.spyOn(storage, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => recordScope(storage, 'u1', 'w-c')).not.toThrow();
  });
});

describe('deleteDatabaseNow', () => {
  it('deletes a database and settles even while another connection blocks it', async () => {
    const free = new Dexie('purge-free');
    free.version(1).stores({ rows: 'id' });
    await free.open();
    free.close();
    await deleteDatabaseNow('purge-free');
    expect(await Dexie.exists('purge-free')).toBe(false);

    const held = indexedDB.open('purge-held', 1);
    await new Promise((resolve) => (held.onsuccess = resolve));
    // The open connection ignores the version change, so the deletion reports itself blocked.
    await expect(deleteDatabaseNow('purge-held')).resolves.toBeUndefined();
    held.result.close();
  });
});
