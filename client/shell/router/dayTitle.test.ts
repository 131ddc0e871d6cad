import { describe, expect, it } from 'vitest';
import { useI18n } from '@i18n';
import { dayTitle } from './dayTitle';

const { t } = useI18n();
// A Wednesday afternoon, local time.
const now = new Date(2025, 5, 11, 14, 0);

describe('dayTitle', () => {
  it.each([
    ['2025-06-11', 'en', t('datetime.today')],
    ['2025-06-10', 'en', t('datetime.yesterday')],
    ['2025-06-12', 'en', 'Thursday, June 12'],
    ['2024-12-31', 'en', 'Tuesday, December 31, 2024'],
    ['2025-06-12', 'ru', 'Четверг, 12 июня'],
  ])('%s in %s reads %s', (key, locale, text) => {
    expect(dayTitle(key, t, locale, now)).toBe(text);
  });

  it('takes yesterday across a month boundary', () => {
    expect(dayTitle('2025-05-31', t, 'en', new Date(2025, 5, 1, 0, 5))).toBe(t('datetime.yesterday'));
  });
});
