/**
 * One right-click menu per list instead of one per row: a row hands the host its item and its
 * menu callbacks on the right-click, and the list's single context menu draws that row's entries.
 */
import { inject, shallowRef, type InjectionKey, type ShallowRef } from 'vue';
import { PhListChecks } from '@phosphor-icons/vue';
import type { Item } from '@core';
import type { MenuNode } from '@ui';

export interface RowMenuTarget {
  item: Item;
  element: HTMLElement;
  focus: () => void;
  del: () => void;
  /** Present where the list offers selection: enters it with this row picked. */
  select?: () => void;
}

export interface RowMenuHost {
  target: ShallowRef<RowMenuTarget | null>;
  aim(target: RowMenuTarget): void;
}

export const ROW_MENU_HOST: InjectionKey<RowMenuHost> = Symbol('rowMenuHost');

export function createRowMenuHost(): RowMenuHost {
  const target = shallowRef<RowMenuTarget | null>(null);
  return { target, aim: (next) => (target.value = next) };
}

/** The host of the list around a row; null outside a list (the row then has no menu). */
export function useRowMenuHost(): RowMenuHost | null {
  return inject(ROW_MENU_HOST, null);
}

/** The row menu's entries: "Select" (key X) and a separator first where the list offers selection. */
export function rowMenuNodes(
  target: RowMenuTarget | null,
  actions: readonly MenuNode[],
  selectLabel: string,
): MenuNode[] {
  if (!target?.select) return [...actions];
  return [
    { id: 'select', label: selectLabel, icon: PhListChecks, shortcut: 'X', run: target.select },
    { id: 'select-separator', separator: true },
    ...actions,
  ];
}
