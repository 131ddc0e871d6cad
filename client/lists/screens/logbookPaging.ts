/** The Logbook's paging: which completed items the list gets, and how the limit follows the list. */
import type { Item } from '@core';

export interface LogbookPage {
  shown: readonly Item[];
  /** What the next press adds: the hidden count, at most one page. */
  nextCount: number;
}

export function logbookPage(completed: readonly Item[], limit: number, pageSize: number): LogbookPage {
  const shown = completed.length > limit ? completed.slice(0, limit) : completed;
  const hidden = Math.max(0, completed.length - shown.length);
  return { shown, nextCount: Math.min(hidden, pageSize) };
}

/** A limit raised by earlier pages shrinks back as items leave, never below one page. */
export function logbookLimitAfter(limit: number, length: number, pageSize: number): number {
  return limit > pageSize && limit > length ? Math.max(pageSize, length) : limit;
}
