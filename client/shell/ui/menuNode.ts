/**
 * One menu entry, as every screen builds its menus, and the rules the kit's menus share.
 */
import type { Component } from 'vue';

export type IconWeight = 'thin' | 'light' | 'regular' | 'bold' | 'fill' | 'duotone';

export interface MenuNode {
  id: string;
  label?: string;
  icon?: Component;
  iconSize?: number;
  iconWeight?: IconWeight;
  /** Colour of the icon, or without an icon a small colour dot. */
  dot?: string;
  shortcut?: string;
  separator?: boolean;
  children?: MenuNode[];
  run?: () => unknown;
  danger?: boolean;
  disabled?: boolean;
  checked?: boolean;
  description?: string;
}

export type MenuPresentation = 'auto' | 'menu' | 'sheet';

/** A parent opens its submenu; an empty children list is a plain entry. */
export function isParent(node: MenuNode): node is MenuNode & { children: MenuNode[] } {
  return !node.separator && Array.isArray(node.children) && node.children.length > 0;
}

/** Chooses a plain entry: runs it unless disabled. Its result is not awaited. */
export function runEntry(node: MenuNode): void {
  if (node.disabled || node.separator) return;
  void node.run?.();
}

/** The sheet on "sheet", or on "auto" in a narrow window; the dropdown otherwise. */
export function usesSheet(presentation: MenuPresentation, narrow: boolean): boolean {
  return presentation === 'sheet' || (presentation === 'auto' && narrow);
}

/** A drill-down stack of parents: the entries shown are those of the last parent, or the top. */
export function entriesAt(nodes: readonly MenuNode[], stack: readonly MenuNode[]): readonly MenuNode[] {
  return stack.at(-1)?.children ?? nodes;
}
