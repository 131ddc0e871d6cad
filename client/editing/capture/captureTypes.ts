/** The readings of capture lines, and where and when captured items go. */
import type { DateKey, ItemPriority, NewItemInput, RecurrenceRule, TimeOfDay } from '@core';
import type { CapturePlace, CaptureWhen } from '@shell';

/** The Inbox as a destination. */
export const INBOX_PLACE: Readonly<CapturePlace> = Object.freeze({
  inbox: true,
  projectId: null,
  areaId: null,
});

/** No day, not the evening, not someday. */
export const EMPTY_WHEN: Readonly<CaptureWhen> = Object.freeze({ day: null, evening: false, someday: false });

/** What one capture line says: its title, tags and the schedule its words name. */
export interface CaptureParse {
  /** The line without its someday word, date phrases and tags. */
  title: string;
  /** Normalised, no two the same. */
  tags: string[];
  day: DateKey | null;
  evening: boolean;
  someday: boolean;
  /** The time of day the words name; null without one. */
  time: TimeOfDay | null;
  /** The parsed day at the parsed time; null without a time. */
  remindAt: string | null;
  recurrence: RecurrenceRule | null;
  /** The date, time and repeat phrases as they stood in the line, in the order found. */
  whenPhrases: string[];
  somedayPhrase: string | null;
}

/**
 * The members of a list's add context that the capture rules read. Every add context a list
 * hands over has this shape, so it can be passed as it is.
 */
export interface CaptureContext {
  projectId?: string | null;
  areaId?: string | null;
  headingId?: string | null;
  parentId?: string | null;
  inbox?: boolean;
  type?: string;
  someday?: boolean;
  today?: boolean;
  evening?: boolean;
  /** A date key. */
  scheduledFor?: string | null;
  tags?: readonly string[];
  state?: string;
  priority?: string;
}

/** One line of the brain dump, with what was chosen for it by hand. */
export interface DumpLine {
  /** "l", the creation time in milliseconds in base 36, then a per-run counter in base 36. */
  id: string;
  text: string;
  /** When present, the line's text is not read for dates. */
  when?: CaptureWhen;
  place?: CapturePlace;
  type?: string;
  priority?: ItemPriority | null;
}

/** The defaults every brain-dump line falls back on. */
export interface DumpDefaults {
  place: CapturePlace;
  when: CaptureWhen | null;
}

/** How one brain-dump line reads, and the item it would create. */
export interface DumpLineReading {
  /** The parse of the line's title once a leading type word is gone. */
  words: CaptureParse;
  /** The text in front of the title that gave the type, or null. */
  typePhrase: string | null;
  type: string;
  when: CaptureWhen;
  place: CapturePlace;
  input: NewItemInput;
  remindAt: string | null;
  recurrence: RecurrenceRule | null;
}

export type HighlightKind = 'type' | 'someday' | 'when' | 'tag';

/** One run of a highlighted capture text: plain (no kind) or one recognised phrase. */
export interface HighlightSegment {
  text: string;
  kind?: HighlightKind;
  /** "t" and the start offset for plain text, else the kind, ":" and the start offset. */
  key: string;
}

/** The text metrics of the input a highlight layer lies under; `padding` is its padding plus its border. */
export interface CaptureLayerMetrics {
  fontFamily?: string;
  fontSize: string;
  fontWeight?: string | number;
  lineHeight: string;
  letterSpacing?: string;
  padding?: string;
}
