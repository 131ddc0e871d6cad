/**
 * The heading of one day: "today" and "yesterday" in words, every other day as its long date.
 */
import { addDaysToKey, dateKeyToLocalDate, isDateKey, localDateKey } from '@core';
import type { TextFunction } from '@i18n';

export function dayTitle(
  dateKey: string,
  t: TextFunction,
  locale: string,
  now: Date | number = Date.now(),
): string {
  const today = localDateKey(now);
  if (dateKey === today) return t('datetime.today');
  if (dateKey === addDaysToKey(today, -1)) return t('datetime.yesterday');
  if (!isDateKey(dateKey)) return dateKey;
  const date = dateKeyToLocalDate(dateKey);
  const text = new Intl.DateTimeFormat(locale === 'ru' ? 'ru-RU' : 'en-US', {
    weekday: 'long',
    day: 'numeric',
    month: 'long',
    ...(date.getFullYear() !== new Date(now).getFullYear() ? { year: 'numeric' as const } : {}),
  }).format(date);
  return text.charAt(0).toLocaleUpperCase(locale) + text.slice(1);
}
