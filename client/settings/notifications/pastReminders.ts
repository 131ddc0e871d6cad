/** The reminders that have already rung, as the notifications page lists them. */
import type { ReminderFeedItem } from '@core';

export const PAST_REMINDERS_STEP = 10;

/** Feed items with a reminder earlier than `clock`, latest first by their first reminder's time. */
export function pastReminderItems(items: readonly ReminderFeedItem[], clock: number): ReminderFeedItem[] {
  return items
    .filter((item) =>
      item.reminders.some((reminder) => {
        const time = Date.parse(reminder.at);
        return !Number.isNaN(time) && time < clock;
      }),
    )
    .sort((a, b) => {
      const first = a.reminders[0]?.at ?? '';
      const second = b.reminders[0]?.at ?? '';
      return first < second ? 1 : first > second ? -1 : 0;
    });
}
