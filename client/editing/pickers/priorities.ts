/** The item priorities in display order, their colours, and the small icons the menus share. */
import type { Component } from 'vue';
import { PhCalendarPlus, PhDotsThree, PhFlag, PhMoon } from '@phosphor-icons/vue';
import type { ItemPriority } from '@core';

export const PRIORITIES: readonly ItemPriority[] = Object.freeze(['urgent', 'high', 'normal', 'low']);

export const PRIORITY_COLORS: Readonly<Record<ItemPriority, string>> = Object.freeze({
  urgent: 'oklch(0.58 0.19 18)',
  high: 'oklch(0.70 0.15 60)',
  normal: 'oklch(0.58 0.12 265)',
  low: 'oklch(0.62 0.02 260)',
});

export function isPriority(value: unknown): value is ItemPriority {
  return typeof value === 'string' && (PRIORITIES as readonly string[]).includes(value);
}

export const FLAG_ICON: Component = PhFlag;
export const MOON_ICON: Component = PhMoon;
export const CALENDAR_PLUS_ICON: Component = PhCalendarPlus;
export const DOTS_ICON: Component = PhDotsThree;
