/** Where a new item goes: the record every way of starting an item is given, and the place and
 * schedule a captured line names. */

export interface AddContext {
  projectId?: string | null;
  areaId?: string | null;
  headingId?: string | null;
  parentId?: string;
  inbox?: boolean;
  type?: string;
  someday?: boolean;
  today?: boolean;
  evening?: boolean;
  scheduledFor?: string;
  tags?: string[];
  state?: string;
  priority?: string;
  title?: string;
}

/** The destination of a captured item. */
export interface CapturePlace {
  inbox?: boolean;
  projectId: string | null;
  areaId: string | null;
}

/**
 * A schedule chosen for a capture line. `day` is a date key, or the ISO instant of a local
 * midnight as the calendar of the date popover gives it.
 */
export interface CaptureWhen {
  day: string | null;
  evening: boolean;
  someday: boolean;
}
