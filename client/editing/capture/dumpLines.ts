/**
 * Brain-dump lines: a new line, the reading of one line against the dump's defaults, and the
 * defaults of a dump opened from a list.
 */
import { classifyLine, todayKey, type Instant, type NewItemInput } from '@core';
import { contextDay, parseCaptureText, placeFields } from './captureParse';
import {
  EMPTY_WHEN,
  INBOX_PLACE,
  type CaptureContext,
  type DumpDefaults,
  type DumpLine,
  type DumpLineReading,
} from './captureTypes';
import type { CapturePlace, CaptureWhen } from '@shell';

const SOMEDAY_WHEN: Readonly<CaptureWhen> = Object.freeze({ day: null, evening: false, someday: true });

let linesMade = 0;

/** A line with a fresh id, unique within this run of the client. */
export function newDumpLine(text = ''): DumpLine {
  const id = `l${Date.now().toString(36)}${linesMade.toString(36)}`;
  linesMade += 1;
  return { id, text };
}

/**
 * The words in front of the title that gave the line its type («Идея:» of «Идея: новый
 * проект»), or null when the title starts the text.
 */
export function typePhraseOf(text: string, title: string): string | null {
  const at = text.toLowerCase().lastIndexOf(title.toLowerCase());
  if (at <= 0) return null;
  return text.slice(0, at).trim() || null;
}

/** Whether a line holds anything to add: a line of spaces reads as nothing. */
export function isBlankDumpLine(line: DumpLine): boolean {
  return line.text.trim() === '';
}

/**
 * How a line reads: its own choices first, then its words, then the defaults. A line with a
 * when of its own is not read for dates, so its date words stay in the title. Null for a blank
 * line.
 */
export function interpretDumpLine(
  line: DumpLine,
  defaults: DumpDefaults,
  now: Instant = new Date(),
): DumpLineReading | null {
  if (isBlankDumpLine(line)) return null;
  const text = line.text.trim();
  const classified = classifyLine(text);
  const typePhrase = classified.title === text ? null : typePhraseOf(text, classified.title);
  const words = parseCaptureText(classified.title, now, { schedule: line.when === undefined });

  let when: CaptureWhen;
  if (line.when) when = { ...line.when };
  else if (words.someday) when = { ...SOMEDAY_WHEN };
  else if (words.day !== null) when = { day: words.day, evening: words.evening, someday: false };
  else if (classified.scheduleToday) when = { day: todayKey(now), evening: false, someday: false };
  else when = { ...(defaults.when ?? EMPTY_WHEN) };

  const place = { ...(line.place ?? defaults.place) };
  const type = line.type ?? classified.type;
  const input: NewItemInput = {
    title: words.title.trim() || classified.title,
    type,
    source: 'brain_dump',
    ...(words.tags.length > 0 && { tags: words.tags }),
    ...(when.someday ? { someday: true } : when.day !== null && { scheduledFor: when.day }),
    ...(when.evening && !when.someday && { evening: true }),
    ...(line.priority && { priority: line.priority }),
    ...placeFields(place),
  };
  const ownWhen = line.when !== undefined;
  return {
    words,
    typePhrase,
    type,
    when,
    place,
    input,
    remindAt: ownWhen ? null : words.remindAt,
    recurrence: ownWhen ? null : words.recurrence,
  };
}

/** The default place and when of a brain dump opened from a list with that context. */
export function dumpDefaultsFor(context: CaptureContext, now: Instant = new Date()): DumpDefaults {
  let place: CapturePlace;
  if (context.projectId) place = { projectId: context.projectId, areaId: context.areaId ?? null };
  else if (context.areaId) place = { projectId: null, areaId: context.areaId };
  else if (context.inbox === false) place = { inbox: false, projectId: null, areaId: null };
  else place = { ...INBOX_PLACE };

  if (context.someday === true) return { place, when: { ...SOMEDAY_WHEN } };
  const day = contextDay(context, now);
  return { place, when: day === null ? null : { day, evening: context.evening === true, someday: false } };
}
