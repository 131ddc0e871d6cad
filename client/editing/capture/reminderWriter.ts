/** Personal reminders written for items a capture dialog has just created. */
import { ref } from 'vue';
import { useItemReminders } from '@core';

/** Adds a personal absolute reminder for the item, seen from the workspace id. */
export type ReminderWriter = (
  itemId: string,
  scopeId: string | null,
  at: string,
  options?: { transactionId?: string },
) => Promise<unknown>;

/**
 * Adds personal absolute reminders through the core's item reminders, for whichever item and
 * workspace the save names. Call it inside a component's setup or an effect scope.
 */
export function reminderWriter(): ReminderWriter {
  const item = ref('');
  const scope = ref<string | null>(null);
  const reminders = useItemReminders(
    () => item.value,
    () => scope.value,
  );
  return (itemId, scopeId, at, options) => {
    item.value = itemId;
    scope.value = scopeId;
    return reminders.add(at, 'absolute', undefined, options);
  };
}
