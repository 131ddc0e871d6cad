/**
 * One capture line read as a whole: its someday word or date phrases, its tags and its title,
 * and the step from that reading to the input of a new item in a list's context.
 */
import {
  captureTypeOf,
  parseQuickDate,
  parseSomeday,
  quickDateToIso,
  todayKey,
  toDateKey,
  type DateKey,
  type Instant,
  type NewItemInput,
} from '@core';
import type { CaptureContext, CaptureParse } from './captureTypes';
import { addTag, extractHashTags } from './tags';
import type { CapturePlace } from '@shell';

/**
 * Reads the line. With `schedule` off (the user chose the when by hand) only tags are read;
 * otherwise a someday word wins over date phrases, which then stay in the title.
 */
export function parseCaptureText(
  text: string,
  now: Instant = new Date(),
  { schedule = true }: { schedule?: boolean } = {},
): CaptureParse {
  const someday = schedule ? parseSomeday(text) : null;
  const date = schedule && !someday ? parseQuickDate(text, now) : null;
  const { title, tags } = extractHashTags(someday?.title ?? date?.title ?? text);
  return {
    title,
    tags,
    day: date?.day ?? null,
    evening: date?.evening === true,
    someday: someday !== null,
    time: date?.time ?? null,
    remindAt: date ? quickDateToIso(date) : null,
    recurrence: date?.recurrence ?? null,
    whenPhrases: date?.phrases ?? [],
    somedayPhrase: someday?.phrase ?? null,
  };
}

/** The day a context files new items on: today for Today and the evening, else its own day. */
export function contextDay(context: CaptureContext, now: Instant): DateKey | null {
  if (context.evening === true || context.today === true) return todayKey(now);
  return toDateKey(context.scheduledFor);
}

function given<T>(value: T | null | undefined): value is T {
  return value !== undefined && value !== null;
}

/**
 * The new item's input for a line typed into a list with that context: the parsed schedule
 * over the context's, the context's tags before the parsed ones, members in a fixed order.
 */
export function captureToItemInput(
  parse: CaptureParse,
  context: CaptureContext,
  text: string,
  now: Instant = new Date(),
): NewItemInput {
  const someday = parse.someday || (parse.day === null && context.someday === true);
  const day = someday ? null : (parse.day ?? contextDay(context, now));
  const evening = someday ? false : parse.day !== null ? parse.evening : context.evening === true;
  const tags = parse.tags.reduce((list, tag) => addTag(list, tag), [...(context.tags ?? [])]);

  const projectId = given(context.projectId) ? context.projectId : null;
  return {
    ...(given(context.state) && { state: context.state }),
    ...(typeof context.inbox === 'boolean' && day === null && !someday && { inbox: context.inbox }),
    title: parse.title,
    type: context.type ?? captureTypeOf(text),
    ...(tags.length > 0 && { tags }),
    ...(day !== null && { scheduledFor: day }),
    ...(someday && { someday: true }),
    ...(evening && { evening: true }),
    ...(given(context.priority) && { priority: context.priority }),
    ...(projectId !== null && { projectId }),
    ...(projectId !== null && given(context.headingId) && { headingId: context.headingId }),
    ...(given(context.areaId) && { areaId: context.areaId }),
    ...(given(context.parentId) && { parentId: context.parentId }),
  };
}

/** The place members of a new item's input; the Inbox gives none and is derived on creation. */
export function placeFields(place: CapturePlace): Pick<NewItemInput, 'inbox' | 'projectId' | 'areaId'> {
  if (place.projectId) return { projectId: place.projectId, areaId: place.areaId ?? null };
  if (place.areaId) return { areaId: place.areaId };
  if (place.inbox === false) return { inbox: false };
  return {};
}
