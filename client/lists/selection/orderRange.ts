/**
 * A picked range of a list as a read-only set: the ids of `order` from `low` to `high`, plus the
 * picks made before the range that lie outside it. It stores the two ends instead of copying every
 * id, so a range over thousands of rows costs the same as a range over three; membership reads the
 * order's positions, which are worked out once per order and shared by every range over it.
 */

const positionCache = new WeakMap<readonly string[], ReadonlyMap<string, number>>();

/** Each id's index in `order` (the first one where an id repeats), cached for as long as the order lives. */
export function positionsIn(order: readonly string[]): ReadonlyMap<string, number> {
  let positions = positionCache.get(order);
  if (!positions) {
    const built = new Map<string, number>();
    for (let index = order.length - 1; index >= 0; index -= 1) built.set(order[index]!, index);
    positions = built;
    positionCache.set(order, positions);
  }
  return positions;
}

export class OrderRange implements ReadonlySet<string> {
  readonly size: number;
  private readonly outside: ReadonlySet<string>;

  constructor(
    private readonly order: readonly string[],
    private readonly low: number,
    private readonly high: number,
    earlier: ReadonlySet<string> = new Set(),
  ) {
    const outside = new Set<string>();
    for (const id of earlier) if (!this.inRange(id)) outside.add(id);
    this.outside = outside;
    this.size = high - low + 1 + outside.size;
  }

  private inRange(id: string): boolean {
    const position = positionsIn(this.order).get(id);
    return position !== undefined && position >= this.low && position <= this.high;
  }

  has(id: string): boolean {
    return this.outside.has(id) || this.inRange(id);
  }

  *values(): SetIterator<string> {
    for (let index = this.low; index <= this.high; index += 1) yield this.order[index]!;
    yield* this.outside;
  }

  keys(): SetIterator<string> {
    return this.values();
  }

  *entries(): SetIterator<[string, string]> {
    for (const id of this.values()) yield [id, id];
  }

  [Symbol.iterator](): SetIterator<string> {
    return this.values();
  }

  forEach(callback: (value: string, key: string, set: ReadonlySet<string>) => void, thisArg?: unknown): void {
    for (const id of this.values()) callback.call(thisArg, id, id, this);
  }
}
