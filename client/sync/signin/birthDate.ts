/** The birth date of a new account from its three fields, as the service takes it. */

const DAY_FORM = /^\d{1,2}$/u;
const MONTH_FORM = /^\d{1,2}$/u;
const YEAR_FORM = /^\d{4}$/u;
/** Years before this one are not taken as a birth year. */
const FIRST_YEAR = 100;

function daysIn(year: number, month: number): number {
  const date = new Date(0);
  date.setUTCFullYear(year, month, 0);
  return date.getUTCDate();
}

/** "YYYY-MM-DD" for a real Gregorian date, else null. */
export function birthDateOf(day: string, month: string, year: string): string | null {
  if (!DAY_FORM.test(day) || !MONTH_FORM.test(month) || !YEAR_FORM.test(year)) return null;
  const dayNumber = Number(day);
  const monthNumber = Number(month);
  const yearNumber = Number(year);
  if (yearNumber < FIRST_YEAR || monthNumber < 1 || monthNumber > 12 || dayNumber < 1) return null;
  if (dayNumber > daysIn(yearNumber, monthNumber)) return null;
  return `${year}-${String(monthNumber).padStart(2, '0')}-${String(dayNumber).padStart(2, '0')}`;
}

/** The twelve month names of the locale in their long form, first letter upper-cased. */
export function monthNames(locale: string): string[] {
  const format = new Intl.DateTimeFormat(locale, { month: 'long', timeZone: 'UTC' });
  return Array.from({ length: 12 }, (_, index) => {
    const name = format.format(Date.UTC(2000, index, 1));
    return name.charAt(0).toLocaleUpperCase(locale) + name.slice(1);
  });
}
