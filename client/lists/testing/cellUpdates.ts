import type { ComponentPublicInstance } from 'vue';

/**
 * A global mixin that counts the updates of each list row cell by its item's id, for tests that
 * check which cells a change redraws.
 */
export function countCellUpdates() {
  const updates = new Map<string, number>();
  const mixin = {
    updated(this: ComponentPublicInstance) {
      if (this.$options.name !== 'ListRowCell') return;
      const id = (this.$props as { item: { id: string } }).item.id;
      updates.set(id, (updates.get(id) ?? 0) + 1);
    },
  };
  return { updates, mixin };
}
