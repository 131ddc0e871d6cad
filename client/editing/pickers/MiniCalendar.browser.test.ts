import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { localDateKey } from '@core';
import { useI18n } from '@i18n';
import { paintPage, resetPage } from '../testing/browserPage';
import MiniCalendar from './MiniCalendar.vue';

const { t, setLocale } = useI18n();

afterEach(() => {
  cleanup();
  resetPage();
  setLocale('ru');
});

const fullName = (language: string, year: number, month: number, day: number) =>
  new Intl.DateTimeFormat(language, { dateStyle: 'full' }).format(new Date(year, month - 1, day));
const tabStops = () =>
  screen
    .getAllByRole('button')
    .filter((button) => button.getAttribute('tabindex') === '0' && button.dataset.day);

describe('MiniCalendar', () => {
  it.each([
    ['en', 'en'],
    ['ru', 'ru'],
  ])(
    'names every day by its full date in %s and marks the selected day pressed',
    async (locale, language) => {
      await paintPage('light');
      setLocale(locale);
      render(MiniCalendar, { props: { value: '2026-03-01' } });
      const selected = screen.getByRole('button', { pressed: true });
      expect(selected.getAttribute('aria-label')).toBe(fullName(language, 2026, 3, 1));
      expect(screen.getAllByRole('button', { pressed: false }).filter((b) => b.dataset.day)).toHaveLength(41);
      // March 2026 starts on a Sunday: the grid opens on Monday 23 February.
      expect(screen.getByRole('button', { name: fullName(language, 2026, 2, 23) }).dataset.day).toBe(
        '2026-02-23',
      );
      expect(screen.getByRole('button', { name: t('datePick.previousMonth') })).toBeTruthy();
    },
  );

  it('marks today as the current date', async () => {
    await paintPage('light');
    render(MiniCalendar, { props: { value: null } });
    const today = document.querySelector<HTMLElement>(`[data-day="${localDateKey(new Date())}"]`)!;
    expect(today.getAttribute('aria-current')).toBe('date');
    expect(document.querySelectorAll('[aria-current="date"]')).toHaveLength(1);
  });

  it('keeps one tab stop and moves it by day, week and month from the keyboard', async () => {
    await paintPage('light');
    const { emitted } = render(MiniCalendar, { props: { value: '2026-01-30' } });
    expect(tabStops().map((button) => button.dataset.day)).toEqual(['2026-01-30']);
    tabStops()[0]!.focus();
    const steps: Array<[string, string]> = [
      ['{ArrowRight}', '2026-01-31'],
      ['{ArrowRight}', '2026-02-01'],
      ['{ArrowUp}', '2026-01-25'],
      ['{ArrowDown}', '2026-02-01'],
      ['{ArrowLeft}', '2026-01-31'],
      ['{PageDown}', '2026-02-28'],
      ['{PageUp}', '2026-01-28'],
      ['{Home}', '2026-01-26'],
      ['{End}', '2026-02-01'],
    ];
    for (const [key, day] of steps) {
      await userEvent.keyboard(key);
      expect((document.activeElement as HTMLElement).dataset.day).toBe(day);
      expect(tabStops().map((button) => button.dataset.day)).toEqual([day]);
    }
    await userEvent.keyboard('{Enter}');
    expect(emitted().select).toEqual([[new Date(2026, 1, 1).toISOString()]]);
  });

  it('moves the view with the month buttons and follows a new value', async () => {
    await paintPage('light');
    setLocale('en');
    const { rerender } = render(MiniCalendar, { props: { value: '2026-05-10' } });
    expect(screen.getByRole('group').getAttribute('aria-label')).toBe('May 2026');
    await userEvent.click(screen.getByRole('button', { name: t('datePick.nextMonth') }));
    expect(screen.getByRole('group').getAttribute('aria-label')).toBe('June 2026');
    await rerender({ value: '2027-01-05' });
    expect(screen.getByRole('group').getAttribute('aria-label')).toBe('January 2027');
    await rerender({ value: null });
    expect(screen.getByRole('group').getAttribute('aria-label')).toBe('January 2027');
  });
});
