import { describe, expect, it } from 'vitest';
import { GREETINGS } from './greetings';
import { greetingGender, greetingName, namedPool, pickGreeting, timeAndDayPool } from './pickGreeting';

/** A random source that returns the given draws in turn. */
const draws =
  (...values: number[]) =>
  () =>
    values.shift() ?? 0;

const en = GREETINGS.en;
const ru = GREETINGS.ru;

describe('pickGreeting', () => {
  it('23:30 on a Friday without a name draws from night followed by friday', () => {
    const friday = new Date(2025, 0, 3, 23, 30);
    expect(timeAndDayPool(en, 23, 5)).toEqual([...en.night, ...en.friday]);
    // not spice, then the time-and-day list, then its last entry
    expect(pickGreeting('en', null, null, friday, draws(0.5, 0.2, 0.999))).toBe(en.friday.at(-1));
  });

  it('14:00 on a Wednesday draws from the afternoon alone', () => {
    const wednesday = new Date(2025, 0, 1, 14, 0);
    expect(timeAndDayPool(en, 14, 3)).toEqual(en.afternoon);
    expect(pickGreeting('en', null, null, wednesday, draws(0.5, 0.2, 0.999))).toBe(en.afternoon.at(-1));
  });

  it.each([
    ['spice below 0.12', [0.1, 0], 'One thing at a time'],
    ['the any list', [0.5, 0.9, 0], 'Hello'],
  ])('without a name: %s', (_case, values, text) => {
    expect(pickGreeting('en', null, null, new Date(2025, 0, 1, 14, 0), draws(...values))).toBe(text);
  });

  it.each([
    ['en', 9, 'Good morning'],
    ['ru', 9, 'Доброе утро'],
    ['en', 20, 'Good evening'],
    ['ru', 23, 'Привет, полуночник'],
  ] as const)('the first start greets in %s at %d:00 with %s, never as a return', (locale, hour, text) => {
    for (const draw of [0, 0.1, 0.5, 0.99]) {
      const at = new Date(2025, 0, 6, hour, 0);
      expect(pickGreeting(locale, 'Anna', 'f', at, () => draw, true)).toBe(text);
    }
  });

  it('builds the named pool with the gendered lists first and the day lists last', () => {
    expect(namedPool(ru, 8, 6, 'f')).toEqual([...ru.namedF, ...ru.namedMorningF, ...ru.namedWeekend]);
    expect(namedPool(ru, 20, 3, 'm')).toEqual([...ru.namedM, ...ru.namedEveningM]);
    expect(namedPool(en, 23, 5, 'm')).toEqual([...en.namedNight, ...en.namedFriday]);
    expect(namedPool(en, 14, 3, undefined)).toEqual([]);
  });

  it('puts the first name into a named greeting, from the pool or from named', () => {
    const morning = new Date(2025, 0, 1, 9, 0);
    expect(pickGreeting('ru', 'Anna', 'f', morning, draws(0.5, 0.1, 0.1, 0))).toBe('Anna вернулась');
    expect(pickGreeting('en', 'Anna', null, new Date(2025, 0, 1, 14, 0), draws(0.5, 0.1, 0))).toBe(
      'Anna returns',
    );
  });

  it.each([
    ['Anna Maria', 'Anna'],
    ['  Boris  ', 'Boris'],
    ['anna@example.org', null],
    ['', null],
    [null, null],
  ])('greets %o as %o', (displayName, name) => expect(greetingName(displayName)).toBe(name));

  it('never shows the placeholder for an e-mail address as display name', () => {
    const name = greetingName('anna@example.org');
    for (let seed = 0; seed < 50; seed += 1) {
      const value = seed / 50;
      const text = pickGreeting(
        'en',
        name,
        null,
        new Date(2025, 0, 3, 23, 30),
        draws(value, value / 2, value),
      );
      expect(text).not.toContain('{name}');
    }
  });

  it.each([
    ['male', 'm'],
    ['female', 'f'],
    [null, null],
  ])('gender %o is %o', (gender, mark) => expect(greetingGender(gender)).toBe(mark));
});
