/** A keyed collection of entries with a text id, kept in first-registration order. */
export class Registry<T extends { id: string }> {
  private readonly entries = new Map<string, T>();

  constructor(initial: Iterable<T> = []) {
    for (const entry of initial) this.register(entry);
  }

  /** Stores the entry under its id; an entry with that id is replaced in place. */
  register(entry: T): T {
    this.entries.set(entry.id, entry);
    return entry;
  }

  unregister(id: string): boolean {
    return this.entries.delete(id);
  }

  has(id: string): boolean {
    return this.entries.has(id);
  }

  get(id: string): T | undefined {
    return this.entries.get(id);
  }

  require(id: string): T {
    const entry = this.entries.get(id);
    if (entry === undefined) throw new Error(`Registry: no entry for id ${JSON.stringify(id)}`);
    return entry;
  }

  list(): T[] {
    return [...this.entries.values()];
  }

  filter(predicate: (entry: T) => boolean): T[] {
    return this.list().filter(predicate);
  }

  get size(): number {
    return this.entries.size;
  }
}
