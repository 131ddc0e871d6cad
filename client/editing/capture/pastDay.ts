/** Whether a day has gone by, for the rows that show past days as overdue. */
import { todayKey, toDateKey, type Instant } from '@core';

/** True when the value (a date key or an ISO instant) names a local day before today. */
export function isPastDay(value: string | null | undefined, now: Instant = new Date()): boolean {
  const day = toDateKey(value);
  return day !== null && day < todayKey(now);
}
