/** Monotonic ULIDs: the default id source of an engine. */

import { monotonicFactory, type ULIDFactory } from 'ulid';
import type { Clock } from './clock';

export interface IdSource {
  next(): string;
}

/**
 * ULIDs in monotonic mode: within one millisecond (or when the clock steps
 * back) the last time is reused and the random part incremented, so the ids
 * of one source sort in generation order. Each source keeps its own state.
 */
export class UlidSource implements IdSource {
  private readonly factory: ULIDFactory = monotonicFactory();

  constructor(private readonly clock?: Clock) {}

  next(): string {
    return this.clock ? this.factory(this.clock.now().getTime()) : this.factory();
  }
}
