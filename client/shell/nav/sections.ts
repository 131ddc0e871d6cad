/**
 * The fixed places of the app: which exist, their icons and tints, which can be switched off or
 * moved, and how the stored switches and order of the movable ones are read back.
 */
import type { Component } from 'vue';
import {
  PhArchiveBox,
  PhCalendarBlank,
  PhCheckCircle,
  PhCirclesFour,
  PhStack,
  PhStar,
  PhTrash,
  PhTray,
} from '@phosphor-icons/vue';

export const FEATURES_STORAGE_KEY = 'corvane.features.v1';
export const FEATURES_ORDER_STORAGE_KEY = 'corvane.features.order.v1';

export type SectionId = 'inbox' | 'today' | 'upcoming' | 'anytime' | 'someday' | 'logbook' | 'trash';
export type MovableSectionId = 'upcoming' | 'anytime' | 'someday';
/** Switchable ids: the sections that can be hidden, and "areas", the sidebar's Areas section. */
export type FeatureId = Exclude<SectionId, 'inbox' | 'today'> | 'areas';

export const MOVABLE_SECTIONS: readonly MovableSectionId[] = Object.freeze([
  'upcoming',
  'anytime',
  'someday',
]);
export const CLOSING_SECTIONS: readonly SectionId[] = Object.freeze(['logbook', 'trash']);

export const FEATURE_DEFAULTS: Readonly<Record<FeatureId, boolean>> = Object.freeze({
  upcoming: true,
  anytime: true,
  someday: true,
  logbook: true,
  trash: true,
  areas: true,
});

export const navSectionIcons: Readonly<Record<SectionId | 'areas', Component>> = Object.freeze({
  inbox: PhTray,
  today: PhStar,
  upcoming: PhCalendarBlank,
  anytime: PhStack,
  someday: PhArchiveBox,
  logbook: PhCheckCircle,
  trash: PhTrash,
  areas: PhCirclesFour,
});

export const navSectionTints: Readonly<Record<string, string>> = Object.freeze({
  inbox: 'var(--tint-inbox)',
  today: 'var(--tint-today)',
  upcoming: 'var(--tint-upcoming)',
  anytime: 'var(--tint-anytime)',
  someday: 'var(--tint-someday)',
  logbook: 'var(--tint-logbook)',
  trash: 'var(--tint-trash)',
  evening: 'var(--tint-evening)',
  ideas: 'var(--tint-ideas)',
});

export const FALLBACK_TINT = 'var(--accent)';

const isMovable = (value: unknown): value is MovableSectionId =>
  (MOVABLE_SECTIONS as readonly unknown[]).includes(value);

/** The stored order of the movable sections, repaired: foreign ids dropped, missing ones added. */
export function readSectionOrder(text: string | null | undefined): MovableSectionId[] {
  let stored: unknown;
  try {
    stored = JSON.parse(text ?? '[]');
  } catch {
    return [...MOVABLE_SECTIONS];
  }
  if (!Array.isArray(stored)) return [...MOVABLE_SECTIONS];
  const order: MovableSectionId[] = [];
  for (const id of [...stored.filter(isMovable), ...MOVABLE_SECTIONS]) {
    if (!order.includes(id)) order.push(id);
  }
  if (!stored.includes('upcoming')) order.unshift(...order.splice(order.indexOf('upcoming'), 1));
  return order;
}
