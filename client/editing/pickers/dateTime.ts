/** The arithmetic of the date-and-time picker: a local day and a typed local time of day. */

const QUARTER_HOUR_MS = 15 * 60_000;

/** Hours 00 to 23 and minutes 00 to 59, exactly two digits each. */
export const TIME_TEXT = /^([01]\d|2[0-3]):[0-5]\d$/;

/** The next quarter hour at least one minute after `now`, on the epoch clock. */
export function defaultStartInstant(now: number): number {
  return Math.ceil((now + 60_000) / QUARTER_HOUR_MS) * QUARTER_HOUR_MS;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

/** The chosen day (the ISO instant of its local midnight) and the time text an opening starts from. */
export function startingChoice(
  value: string | null | undefined,
  now: number,
): { dayIso: string; timeText: string } {
  const given = value ? Date.parse(value) : Number.NaN;
  const start = new Date(Number.isNaN(given) ? defaultStartInstant(now) : given);
  const midnight = new Date(start.getFullYear(), start.getMonth(), start.getDate());
  return {
    dayIso: midnight.toISOString(),
    timeText: `${twoDigits(start.getHours())}:${twoDigits(start.getMinutes())}`,
  };
}

/**
 * The chosen day at the typed local time as an ISO instant, or null: no day, a malformed time, or a
 * time the local clock never shows on that day (a daylight-saving gap).
 */
export function chosenInstant(dayIso: string | null | undefined, timeText: string): string | null {
  if (!dayIso || !TIME_TEXT.test(timeText)) return null;
  const day = new Date(dayIso);
  if (Number.isNaN(day.getTime())) return null;
  const [hours, minutes] = timeText.split(':').map(Number) as [number, number];
  const result = new Date(day.getFullYear(), day.getMonth(), day.getDate(), hours, minutes, 0, 0);
  if (result.getHours() !== hours || result.getMinutes() !== minutes) return null;
  return result.toISOString();
}
