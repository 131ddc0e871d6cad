import { describe, expect, it } from 'vitest';
import { birthDateOf, monthNames } from './birthDate';
import { COUNTRY_CODES, countryOptions } from './countries';
import { isValidEmail } from './emailRule';

describe('the address rule', () => {
  it.each([
    ['ada@example.com', true],
    ['a.b+tag@mail.example.org', true],
    ['ada@localhost', false],
    ['ada@example.', false],
    ['ada@.com', false],
    ['@example.com', false],
    ['ada lovelace@example.com', false],
    ['ada@exa mple.com', false],
    ['ada@@example.com', false],
    ['ada@b@example.com', false],
    ['', false],
  ])('%s: %s', (address, valid) => {
    expect(isValidEmail(address)).toBe(valid);
  });
});

describe('birth dates', () => {
  it.each([
    [['29', '2', '2024'], '2024-02-29'],
    [['29', '2', '2023'], null],
    [['31', '4', '2001'], null],
    [['5', '3', '1990'], '1990-03-05'],
    [['07', '12', '0100'], '0100-12-07'],
    [['0', '1', '1990'], null],
    [['1', '', '1990'], null],
    [['1', '13', '1990'], null],
    [['1', '1', '199'], null],
    [['1', '1', '0099'], null],
    [['1', '1', '19900'], null],
    [['1x', '1', '1990'], null],
    [['', '1', '1990'], null],
  ])('%j gives %s', ([day, month, year], expected) => {
    expect(birthDateOf(day!, month!, year!)).toBe(expected);
  });

  it.each([
    ['en', 'January', 'December'],
    ['ru', 'Январь', 'Декабрь'],
  ])('names the months of %s with a capital', (locale, first, last) => {
    const names = monthNames(locale);
    expect(names).toHaveLength(12);
    expect([names[0], names[11]]).toEqual([first, last]);
  });
});

describe('the country list', () => {
  const userAssigned = /^(AA|Q[M-Z]|X[A-Z]|ZZ)$/u;

  it('holds the 249 assigned codes of two capitals and no user-assigned one', () => {
    expect(COUNTRY_CODES).toHaveLength(249);
    expect(new Set(COUNTRY_CODES).size).toBe(249);
    for (const code of COUNTRY_CODES) {
      expect(code).toMatch(/^[A-Z]{2}$/u);
      expect(code).not.toMatch(userAssigned);
    }
    expect(COUNTRY_CODES).toContain('RU');
  });

  it('names every code in the locale and sorts by name', () => {
    const options = countryOptions('en');
    expect(options).toHaveLength(249);
    expect(options.filter((option) => option.name === option.code)).toEqual([]);
    const names = options.map((option) => option.name);
    expect(names).toEqual([...names].sort(new Intl.Collator('en').compare));
  });

  it('puts Russia first for Russian and keeps the rest sorted', () => {
    const options = countryOptions('ru');
    expect(options[0]).toEqual({ code: 'RU', name: 'Россия' });
    const rest = options.slice(1).map((option) => option.name);
    expect(rest).toEqual([...rest].sort(new Intl.Collator('ru').compare));
    expect(countryOptions('en')[0]?.code).not.toBe('RU');
  });
});
