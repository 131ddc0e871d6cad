/** The icon of each item type's icon name; a dot in a circle outline for any other name. */
import type { Component } from 'vue';
import {
  PhBookOpen,
  PhCalendarBlank,
  PhCheckCircle,
  PhLightbulb,
  PhNote,
  PhQuestion,
  PhRadioButton,
  PhScales,
  PhSquare,
  PhTarget,
} from '@phosphor-icons/vue';
import { itemTypeRegistry, type ItemType } from '@core';

const TYPE_ICONS: Readonly<Record<string, Component>> = Object.freeze({
  square: PhSquare,
  'check-circle': PhCheckCircle,
  lightbulb: PhLightbulb,
  note: PhNote,
  target: PhTarget,
  question: PhQuestion,
  scales: PhScales,
  calendar: PhCalendarBlank,
  'book-open': PhBookOpen,
});

export const FALLBACK_TYPE_ICON: Component = PhRadioButton;
/** The open square, also the command palette's mark of an open actionable item. */
export const OPEN_SQUARE_ICON: Component = PhSquare;
/** The sheet of notes, also the rows' mark of an item with notes. */
export const NOTE_ICON: Component = PhNote;

export function iconForType(name?: string | null): Component {
  return (name && Object.hasOwn(TYPE_ICONS, name) ? TYPE_ICONS[name] : undefined) ?? FALLBACK_TYPE_ICON;
}

/** The registry's entry of a type id, or nothing for an unknown or missing type. */
export function itemTypeOf(typeId: string | null | undefined): ItemType | undefined {
  return typeId ? itemTypeRegistry.get(typeId) : undefined;
}
