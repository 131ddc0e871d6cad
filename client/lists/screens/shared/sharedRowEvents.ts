/** What a shared screen does when one of its rows is toggled, opened or assigned. */
import type { Item } from '@core';

export interface SharedRowEvents {
  /** True while the reader may only look: the rows keep their controls, disabled. */
  readonly readOnly: boolean;
  toggle(item: Item): void;
  open(item: Item): void;
  assign(item: Item, userId: string | null): void;
}
