import type { GroupTexts } from '../../types';

/** Capture and item editing texts. */
export const captureTexts = {
  datetime: {
    time: 'Время',
    today: 'Сегодня',
    yesterday: 'Вчера',
    tomorrow: 'Завтра',
    justNow: 'только что',
    minAgo: '{n} мин назад',
    hoursAgo: '{n} ч назад',
    daysAgo: '{n} дн. назад',
    monthsAgo: '{n} мес. назад',
    yearsAgo: '{n} г. назад',
  },
} satisfies GroupTexts<'capture', 'ru'>;
