import { bench, describe } from 'vitest';
import { addDaysToKey } from '@core';
import { scheduleChipLabel } from './dateLabels';
import { getLocaleInfo } from './locale';
import { TEXT_TABLES } from './tables';
import { createTranslator } from './translator';
import { useI18n } from './useI18n';

const { t, setLocale } = useI18n();

describe('text lookups', () => {
  bench(
    '100,000 t lookups with parameters (goal: under 50 ms)',
    () => {
      for (let i = 0; i < 100_000; i += 1) {
        t(i % 2 === 0 ? 'datetime.minAgo' : 'datetime.yearsAgo', { n: i });
      }
    },
    { setup: () => setLocale('en') },
  );
});

const now = new Date(2025, 4, 14, 10, 30);
const rows = Array.from({ length: 2_000 }, (_, i) => addDaysToKey('2025-05-01', i % 400));

describe('a full list of date chips', () => {
  const info = getLocaleInfo('ru');
  const ru = createTranslator(TEXT_TABLES, 'ru').t;

  bench('2,000 scheduleChipLabel calls (goal: under 10 ms)', () => {
    for (const key of rows) scheduleChipLabel(info, ru, key, now);
  });

  bench('2,000 labels with a new formatter each (what the cache saves)', () => {
    for (const key of rows) {
      new Intl.DateTimeFormat(info.intl, { day: 'numeric', month: 'long' }).format(new Date(`${key}T00:00`));
    }
  });
});
