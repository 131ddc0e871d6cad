import { describe, expect, it } from 'vitest';
import { createTranslator, interpolate, isPluralForms, lookupText, pluralCategory } from './translator';
import type { TextTable, TextTables } from './types';

const ru: TextTable = {
  app: { name: 'Корвейн Квома' },
  nav: { inbox: 'Входящие' },
  brainDump: {
    add: {
      one: 'Добавить {count} дело',
      few: 'Добавить {count} дела',
      many: 'Добавить {count} дел',
      other: 'Добавить {count} дела',
    },
  },
  trash: {
    alsoItems: {
      one: 'и ещё {count} дело',
      few: 'и ещё {count} дела',
      many: 'и ещё {count} дел',
      other: 'и ещё {count} дела',
    },
  },
  onlyRu: {
    tasks: {
      one: '{count} задача (ru)',
      few: '{count} задачи (ru)',
      many: '{count} задач (ru)',
      other: '{count} задачи (ru)',
    },
  },
  workspaceSettings: {
    pendingInviteCount: {
      one: '{count} ожидает',
      few: '{count} ожидают',
      many: '{count} ожидают',
      other: '{count} ожидают',
    },
  },
  account: { role: { owner: 'Владелец' } },
  sparse: { onlyOne: { one: 'одна {count}', other: 'каждые {count}' } },
};

const en: TextTable = {
  app: { name: 'Corvane Quoma' },
  nav: { inbox: 'Inbox' },
  brainDump: { add: { one: 'Add {count} task', other: 'Add {count} tasks' } },
  trash: { alsoItems: { one: 'and {count} more task', other: 'and {count} more tasks' } },
  planning: { addOn: 'New task for {date}' },
  workspaceSettings: { pendingInviteCount: '{count} pending' },
  sparse: { onlyOther: { other: 'every {count}' } },
};

const tables: TextTables = { ru, en };

describe('lookupText', () => {
  it.each([
    ['a text', 'nav.inbox', 'Inbox'],
    ['a text two levels down', 'account.role.owner', undefined],
    ['a wrong-case key', 'nav.Inbox', undefined],
    ['a section alone', 'nav', undefined],
    ['a path below a text', 'app.name.x', undefined],
    ['a plural form by name', 'brainDump.add.one', undefined],
    ['the empty key', '', undefined],
    ['an inherited name', 'nav.toString', undefined],
  ])('%s', (_case, key, expected) => {
    expect(lookupText(en, key)).toBe(expected);
  });

  it('gives nested texts and plural objects whole', () => {
    expect(lookupText(ru, 'account.role.owner')).toBe('Владелец');
    expect(lookupText(en, 'brainDump.add')).toEqual({ one: 'Add {count} task', other: 'Add {count} tasks' });
  });
});

describe('isPluralForms', () => {
  it.each([
    [{ one: 'a', other: 'b' }, true],
    [{ other: 'b' }, true],
    [{ one: 'a' }, false],
    [{ one: 'a', other: 'b', extra: 'c' }, false],
    [{ other: { one: 'x' } }, false],
    ['text', false],
    [null, false],
  ])('%j → %s', (node, expected) => {
    expect(isPluralForms(node)).toBe(expected);
  });
});

describe('pluralCategory', () => {
  it.each<readonly [string, number, string]>([
    ...[1, 21, 101, -1].map((n) => ['ru', n, 'one'] as const),
    ...[2, 3, 4, 22, 104, -3].map((n) => ['ru', n, 'few'] as const),
    ...[0, 5, 11, 12, 14, 111, 112].map((n) => ['ru', n, 'many'] as const),
    ['ru', 1.5, 'many'],
    ['ru', 2.5, 'few'],
    ['ru', 4.5, 'many'],
    ['ru', Number.NaN, 'many'],
    ['de', 21, 'one'],
    ['en', 1, 'one'],
    ['en', -1, 'one'],
    ...[0, 2, 5, 1.5, 21, 101].map((n) => ['en', n, 'other'] as const),
    ['en', Number.NaN, 'other'],
  ])('%s %d → %s', (code, count, expected) => {
    expect(pluralCategory(code, count)).toBe(expected);
  });
});

describe('interpolate', () => {
  it.each([
    ['no params', 'New task for {date}', undefined, 'New task for {date}'],
    ['an empty map', 'New task for {date}', {}, 'New task for {date}'],
    ['a name filled', 'New task for {date}', { date: 'May 20' }, 'New task for May 20'],
    ['an unknown name left as written', '{a} and {b}', { a: 'x' }, 'x and {b}'],
    ['a name the text lacks ignored', 'plain', { a: 'x' }, 'plain'],
    ['braces inside a value not expanded', '{a}{b}', { a: '{b}', b: 'B' }, '{b}B'],
    ['a blank inside braces left alone', '{ a}', { a: 'x', ' a': 'y' }, '{ a}'],
    ['a non-ASCII name left alone', '{имя}', { имя: 'x' }, '{имя}'],
    ['digits and underscores in a name', '{a_1}', { a_1: 'x' }, 'x'],
    ['a large number without grouping', '{n}', { n: 12345 }, '12345'],
    ['a fraction with a point', '{n}', { n: 2.5 }, '2.5'],
    ['a negative number', '{n}', { n: -1 }, '-1'],
    ['a repeated name', '{n}/{n}', { n: 3 }, '3/3'],
  ])('%s', (_case, text, params, expected) => {
    expect(interpolate(text, params)).toBe(expected);
  });
});

describe('createTranslator', () => {
  const tRu = createTranslator(tables, 'ru').t;
  const tEn = createTranslator(tables, 'en').t;

  it('answers in its locale, and a wrong-case key comes back unchanged', () => {
    expect(tEn('nav.inbox')).toBe('Inbox');
    expect(tRu('nav.inbox')).toBe('Входящие');
    expect(tEn('nav.Inbox')).toBe('nav.Inbox');
    expect(tRu('nav.Inbox')).toBe('nav.Inbox');
  });

  it.each(['nav', 'app.name.x', 'brainDump.add.one', '', 'nav.missing'])(
    'gives back the missing key %j',
    (key) => {
      expect(tEn(key as 'nav.inbox')).toBe(key);
      expect(tRu(key as 'nav.inbox')).toBe(key);
    },
  );

  it('leaves a missing key with parameters unfilled', () => {
    expect(tEn('nav.{count}' as 'nav.inbox', { count: 3 })).toBe('nav.{count}');
  });

  it.each([
    [1, 'Добавить 1 дело', 'Add 1 task'],
    [21, 'Добавить 21 дело', 'Add 21 tasks'],
    [101, 'Добавить 101 дело', 'Add 101 tasks'],
    [2, 'Добавить 2 дела', 'Add 2 tasks'],
    [22, 'Добавить 22 дела', 'Add 22 tasks'],
    [104, 'Добавить 104 дела', 'Add 104 tasks'],
    [0, 'Добавить 0 дел', 'Add 0 tasks'],
    [5, 'Добавить 5 дел', 'Add 5 tasks'],
    [11, 'Добавить 11 дел', 'Add 11 tasks'],
    [25, 'Добавить 25 дел', 'Add 25 tasks'],
    [111, 'Добавить 111 дел', 'Add 111 tasks'],
    [-1, 'Добавить -1 дело', 'Add -1 task'],
  ])('chooses the plural form of %d', (count, russian, english) => {
    expect(tRu('brainDump.add', { count })).toBe(russian);
    expect(tEn('brainDump.add', { count })).toBe(english);
  });

  it('takes a key only Russian holds, with the English plural rule', () => {
    expect(tEn('onlyRu.tasks' as 'nav.inbox', { count: 21 })).toBe('21 задачи (ru)');
    expect(tRu('onlyRu.tasks' as 'nav.inbox', { count: 21 })).toBe('21 задача (ru)');
    expect(tEn('account.role.owner')).toBe('Владелец');
  });

  it('uses the form of 0 and keeps "{count}" when no count is given', () => {
    expect(tEn('trash.alsoItems')).toBe('and {count} more tasks');
    expect(tRu('trash.alsoItems')).toBe('и ещё {count} дел');
    expect(tEn('trash.alsoItems', { count: '1' })).toBe('and 1 more tasks');
  });

  it('falls back to "other" when the chosen form is missing', () => {
    expect(tEn('sparse.onlyOther' as 'nav.inbox', { count: 1 })).toBe('every 1');
    expect(tRu('sparse.onlyOne' as 'nav.inbox', { count: 5 })).toBe('каждые 5');
    expect(tRu('sparse.onlyOne' as 'nav.inbox', { count: 21 })).toBe('одна 21');
  });

  it('reads a key that is plural in Russian and plain in English', () => {
    expect(tRu('workspaceSettings.pendingInviteCount', { count: 1 })).toBe('1 ожидает');
    expect(tRu('workspaceSettings.pendingInviteCount', { count: 2 })).toBe('2 ожидают');
    expect(tEn('workspaceSettings.pendingInviteCount', { count: 1 })).toBe('1 pending');
  });

  it('makes a code outside the list a Russian translator', () => {
    const de = createTranslator(tables, 'de');
    expect(de.locale).toBe('ru');
    expect(de.t('nav.inbox')).toBe('Входящие');
  });
});
