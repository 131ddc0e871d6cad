/**
 * Settings kept on this device only, one JSON record per local-storage key. A record is read
 * once, laid over its defaults field by field (stored fields win, fields this version does not
 * know are carried along) and always written whole. Storage that is missing, refuses or holds
 * something that is not a JSON object never reaches the caller: reads give the defaults and
 * writes are dropped.
 */

/** Where records live: the page's local storage by default, a fake in tests. */
export type StorageSource = () => Storage | null | undefined;

export const pageStorage: StorageSource = () => {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
};

/** A stored record as read: the defaults' fields plus whatever else the stored object held. */
export type LoadedRecord<T extends object> = T & Record<string, unknown>;

function storedObject(key: string, storage: StorageSource): Record<string, unknown> | null {
  try {
    const text = storage()?.getItem(key);
    if (text === null || text === undefined) return null;
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
    return parsed as Record<string, unknown>;
  } catch {
    return null;
  }
}

export function loadDeviceRecord<T extends object>(
  key: string,
  defaults: T,
  storage: StorageSource = pageStorage,
): LoadedRecord<T> {
  return { ...defaults, ...(storedObject(key, storage) ?? {}) } as LoadedRecord<T>;
}

/** Writes the record as JSON; false when storage is missing or refuses. */
export function saveDeviceRecord(key: string, record: object, storage: StorageSource = pageStorage): boolean {
  try {
    const target = storage();
    if (!target) return false;
    target.setItem(key, JSON.stringify(record));
    return true;
  } catch {
    return false;
  }
}
