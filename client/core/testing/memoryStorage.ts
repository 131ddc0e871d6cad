/** A local storage in memory, optionally refusing reads or writes as a locked-down page does. */
export interface MemoryStorageOptions {
  refuseReads?: boolean;
  refuseWrites?: boolean;
}

export function createMemoryStorage(options: MemoryStorageOptions = {}): Storage {
  const entries = new Map<string, string>();
  const refuse = (): never => {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  };
  return {
    get length() {
      return entries.size;
    },
    key: (index) => [...entries.keys()][index] ?? null,
    getItem: (key) => (options.refuseReads ? refuse() : (entries.get(key) ?? null)),
    setItem: (key, value) => {
      if (options.refuseWrites) refuse();
      entries.set(key, String(value));
    },
    removeItem: (key) => {
      entries.delete(key);
    },
    clear: () => entries.clear(),
  };
}
