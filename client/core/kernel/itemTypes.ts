/** The built-in item types and the interface levels that offer them. */

import { Registry } from './registry';

export type InterfaceLevel = 'simple' | 'standard' | 'power';

export interface ItemType {
  id: string;
  label: string;
  labelRu: string;
  /** A colour of the shell's theme, as a style variable reference. */
  color: string;
  icon: string;
  minLevel: InterfaceLevel;
  actionable: boolean;
  /** No longer offered for new items; existing items keep it. */
  retired?: boolean;
}

export const DEFAULT_ITEM_TYPE = 'task';

export const BUILTIN_ITEM_TYPES: readonly ItemType[] = Object.freeze([
  {
    id: 'task',
    label: 'Task',
    labelRu: 'Задача',
    color: 'var(--accent)',
    icon: 'square',
    minLevel: 'simple',
    actionable: true,
  },
  {
    id: 'idea',
    label: 'Idea',
    labelRu: 'Идея',
    color: 'var(--accent-amber)',
    icon: 'lightbulb',
    minLevel: 'simple',
    actionable: false,
  },
  {
    id: 'note',
    label: 'Note',
    labelRu: 'Заметка',
    color: 'var(--accent-slate)',
    icon: 'note',
    minLevel: 'standard',
    actionable: false,
  },
  {
    id: 'goal',
    label: 'Goal',
    labelRu: 'Цель',
    color: 'var(--accent-rose)',
    icon: 'target',
    minLevel: 'standard',
    actionable: true,
  },
  {
    id: 'question',
    label: 'Question',
    labelRu: 'Вопрос',
    color: 'var(--accent-violet)',
    icon: 'question',
    minLevel: 'standard',
    actionable: false,
  },
  {
    id: 'decision',
    label: 'Decision',
    labelRu: 'Решение',
    color: 'var(--accent-teal)',
    icon: 'scales',
    minLevel: 'standard',
    actionable: false,
  },
  {
    id: 'event',
    label: 'Event',
    labelRu: 'Событие',
    color: 'var(--accent-green)',
    icon: 'calendar',
    minLevel: 'standard',
    actionable: true,
    retired: true,
  },
  {
    id: 'read',
    label: 'Read',
    labelRu: 'Чтение',
    color: 'var(--accent-indigo)',
    icon: 'book-open',
    minLevel: 'power',
    actionable: true,
  },
]);

/** A registry holding the built-in item types, in their order. */
export function createItemTypeRegistry(): Registry<ItemType> {
  return new Registry(BUILTIN_ITEM_TYPES.map((type) => ({ ...type })));
}

export const itemTypeRegistry: Registry<ItemType> = createItemTypeRegistry();

const LEVEL_RANK: Readonly<Record<InterfaceLevel, number>> = { simple: 0, standard: 1, power: 2 };

function levelRank(level: string): number | undefined {
  return Object.prototype.hasOwnProperty.call(LEVEL_RANK, level)
    ? LEVEL_RANK[level as InterfaceLevel]
    : undefined;
}

/** The non-retired types offered at a level, in registry order; an unknown level offers none. */
export function itemTypesForLevel(
  level: string,
  registry: Registry<ItemType> = itemTypeRegistry,
): ItemType[] {
  const rank = levelRank(level);
  if (rank === undefined) return [];
  return registry.filter((type) => !type.retired && (levelRank(type.minLevel) ?? Infinity) <= rank);
}

/** Whether items of the type get a completion control; a type the registry lacks counts as actionable. */
export function isActionableType(typeId: string, registry: Registry<ItemType> = itemTypeRegistry): boolean {
  return registry.get(typeId)?.actionable ?? true;
}
