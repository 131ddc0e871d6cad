/** The usage events the client may send, their allowed values, and the sanitised context. */

export const EVENT_ITEM_TYPES = Object.freeze([
  'task',
  'idea',
  'note',
  'goal',
  'question',
  'decision',
  'event',
  'read',
  'other',
] as const);

export const USAGE_PLACES = Object.freeze([
  'inbox',
  'today',
  'upcoming',
  'anytime',
  'someday',
  'project',
  'area',
  'other',
] as const);

const FEATURES = [
  'focus',
  'search',
  'brain_dump',
  'board',
  'quick_add',
  'share_list',
  'attach_file',
  'import_todoist',
  'import_csv',
  'export_backup',
  'restore_backup',
  'reminder',
] as const;

type Rule = readonly string[] | ((value: unknown) => boolean);

const isImportCount = (value: unknown): boolean =>
  typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 100_000;

const CURRENT_SCHEMA: Readonly<Record<string, Readonly<Record<string, Rule>>>> = Object.freeze({
  'app.opened': { launch: ['start', 'return'] },
  'item.created': {
    type: [...EVENT_ITEM_TYPES, 'project', 'area', 'heading'],
    place: USAGE_PLACES,
    via: ['list', 'quick_add', 'brain_dump', 'palette', 'menu', 'other'],
  },
  'item.completed': { type: [...EVENT_ITEM_TYPES, 'project'] },
  'note.written': { target: ['item', 'project', 'area'] },
  'import.completed': { source: ['todoist_api', 'todoist_csv', 'backup'], items: isImportCount },
  'feature.used': { feature: [...FEATURES, 'other'] },
});

export type UsageProperties = Record<string, unknown>;

function passes(rule: Rule, value: unknown): boolean {
  return typeof rule === 'function' ? rule(value) : typeof value === 'string' && rule.includes(value);
}

/** The event with its schema properties that are present, or null when anything fails. */
export function validateUsageEvent(
  event: string,
  properties: UsageProperties = {},
): { event: string; properties: UsageProperties } | null {
  const schema = Object.hasOwn(CURRENT_SCHEMA, event) ? CURRENT_SCHEMA[event] : undefined;
  if (schema === undefined) return null;
  const kept: UsageProperties = {};
  for (const [name, rule] of Object.entries(schema)) {
    const value = properties[name];
    if (value === undefined || value === null) continue;
    if (!passes(rule, value)) return null;
    kept[name] = value;
  }
  return { event, properties: kept };
}

const BUILD_ID_FORM = /^\d{4}\.\d{2}\.\d{2}-[0-9a-f]{7,12}$/;
const APP_VERSION_FORM = /^\d{1,4}\.\d{1,4}\.\d{1,6}([-+][A-Za-z0-9.-]{1,32})?$/;

export function isBuildId(value: unknown): value is string {
  return typeof value === 'string' && BUILD_ID_FORM.test(value);
}

const CONTEXT_RULES: Readonly<Record<string, (value: unknown) => boolean>> = Object.freeze({
  runtime: (value) => passes(['web', 'desktop', 'ios', 'android'], value),
  platform: (value) => passes(['web', 'windows', 'macos', 'linux', 'ios', 'android'], value),
  device_class: (value) => passes(['phone', 'tablet', 'desktop'], value),
  language: (value) => typeof value === 'string' && /^[a-z]{2}(-[A-Z]{2})?$/.test(value),
  app_version: (value) => isBuildId(value) || (typeof value === 'string' && APP_VERSION_FORM.test(value)),
  build_id: isBuildId,
});

export type UsageContext = Record<string, string>;

export function sanitizeEventContext(context: Record<string, unknown>): UsageContext {
  const kept: UsageContext = {};
  for (const [name, rule] of Object.entries(CONTEXT_RULES)) {
    const value = context[name];
    if (rule(value)) kept[name] = value as string;
  }
  return kept;
}

const LEGACY_SCHEMA: Readonly<Record<string, Readonly<Record<string, readonly string[]>>>> = Object.freeze({
  app_launched: { runtime: ['web', 'desktop', 'ios', 'android'], signed_in: ['yes', 'no'] },
  feature_used: { feature: FEATURES },
});

/** The older schema: values outside a list read "other"; null when the event is unknown. */
export function normalizeLegacyEvent(
  event: string,
  properties: UsageProperties = {},
): { event: string; properties: UsageProperties } | null {
  const schema = Object.hasOwn(LEGACY_SCHEMA, event) ? LEGACY_SCHEMA[event] : undefined;
  if (schema === undefined) return null;
  const kept: UsageProperties = {};
  for (const [name, values] of Object.entries(schema)) {
    const value = properties[name];
    if (value === undefined || value === null) continue;
    kept[name] = typeof value === 'string' && values.includes(value) ? value : 'other';
  }
  return { event, properties: kept };
}

/** One of the event's item types, else "other". */
export function normalizeItemType(type: unknown): string {
  return typeof type === 'string' && (EVENT_ITEM_TYPES as readonly string[]).includes(type) ? type : 'other';
}

export function normalizePlace(place: unknown): string {
  if (place === 'today' || place === 'today-alias') return 'today';
  return typeof place === 'string' && (USAGE_PLACES as readonly string[]).includes(place) ? place : 'other';
}
