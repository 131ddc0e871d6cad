/** What the phone add button does on the place on screen. */
import type { Component } from 'vue';
import type { IconWeight } from '@ui';
import { type NavKind } from '@shell';

export type FabMode = 'add' | 'menu' | 'hidden';

export interface FabFacts {
  triageActive: boolean;
  composerOpen: boolean;
  kind: NavKind;
}

export function fabMode(facts: FabFacts): FabMode {
  if (facts.triageActive || facts.composerOpen) return 'hidden';
  if (facts.kind === 'home') return 'menu';
  if (facts.kind === 'item' || facts.kind === 'settings') return 'hidden';
  return 'add';
}

/** One entry of the add button's card. */
export interface FabAction {
  id: string;
  label: string;
  description?: string;
  icon: Component;
  iconWeight?: IconWeight;
  dot?: string;
  disabled?: boolean;
  run: () => unknown;
}
