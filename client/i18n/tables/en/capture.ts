import type { GroupTexts } from '../../types';

/** Capture and item editing texts. */
export const captureTexts = {
  datetime: {
    time: 'Time',
    today: 'Today',
    yesterday: 'Yesterday',
    tomorrow: 'Tomorrow',
    justNow: 'just now',
    minAgo: '{n}min ago',
    hoursAgo: '{n}h ago',
    daysAgo: '{n}d ago',
    monthsAgo: '{n}mo ago',
    yearsAgo: '{n}y ago',
  },
} satisfies GroupTexts<'capture', 'en'>;
