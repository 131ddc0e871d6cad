/** One observable list bound to one local-storage key at a time. */
import { shallowRef, type ShallowRef } from 'vue';

export interface StoredList<T> {
  /** Binds the list to key (an empty key binds it to an empty list) and answers it. */
  bind(key: string): ShallowRef<readonly T[]>;
  /** Stores the whole list under the bound key; a storage failure is ignored. */
  set(next: readonly T[]): readonly T[];
}

export function createStoredList<T>(
  prefix: string,
  storage: () => Storage | null,
  keep: (entry: unknown) => entry is T,
): StoredList<T> {
  const list = shallowRef<readonly T[]>([]);
  let boundKey: string | null = null;

  function read(key: string): T[] {
    try {
      const text = storage()?.getItem(prefix + key);
      if (text === null || text === undefined) return [];
      const parsed: unknown = JSON.parse(text);
      return Array.isArray(parsed) ? parsed.filter(keep) : [];
    } catch {
      return [];
    }
  }

  return {
    bind(key) {
      if (key !== boundKey) {
        boundKey = key;
        list.value = key === '' ? [] : read(key);
      }
      return list;
    },
    set(next) {
      const copy = [...next];
      list.value = copy;
      if (boundKey !== null && boundKey !== '') {
        try {
          storage()?.setItem(prefix + boundKey, JSON.stringify(copy));
        } catch {
          // The page keeps the change; the next session answer replaces it.
        }
      }
      return copy;
    },
  };
}
