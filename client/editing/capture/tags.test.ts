import { describe, expect, it } from 'vitest';
import { addTag, extractHashTags, hasTag, normalizeTag, removeTag, sameTag, tagsByUse } from './tags';

const ASTRAL_LETTER = '𐐀'; // DESERET CAPITAL LETTER LONG I: one letter, two UTF-16 units

describe('normalizeTag', () => {
  it.each([
    ['@@ Team Lead ', '-Team-Lead'],
    ['#work', 'work'],
    ['##@home', 'home'],
    ['a b\tc', 'a-b-c'],
    ['b-c_d', 'b-c_d'],
    ['дом', 'дом'],
    ['раз2', 'раз2'],
    ['\u0438\u0306дея', '\u0438\u0306дея'], // и with a combining breve is still a letter
    ['#', null],
    ['a.b', null],
    ['', null],
    ['   ', null],
    ['a#b', null],
    ['x'.repeat(50), 'x'.repeat(40)],
    ['x'.repeat(39) + ASTRAL_LETTER, 'x'.repeat(39)],
    ['x'.repeat(38) + ASTRAL_LETTER, 'x'.repeat(38) + ASTRAL_LETTER],
  ])('%j gives %j', (raw, expected) => {
    expect(normalizeTag(raw)).toBe(expected);
  });

  it('never leaves half of a surrogate pair at the cut', () => {
    const tag = normalizeTag('x'.repeat(39) + ASTRAL_LETTER) ?? '';
    expect(tag).toHaveLength(39);
    expect(tag.charCodeAt(tag.length - 1)).toBe('x'.charCodeAt(0));
  });
});

describe('tag lists compare letter case away', () => {
  it.each([
    ['addTag keeps a list that holds the tag in another case', addTag(['Work'], 'work'), ['Work']],
    ['addTag appends a new tag', addTag(['Work'], 'home'), ['Work', 'home']],
    ['addTag of a missing list', addTag(undefined, 'x'), ['x']],
    ['removeTag drops every same tag', removeTag(['Work', 'home', 'WORK'], 'work'), ['home']],
    ['removeTag of a missing list', removeTag(null, 'x'), []],
    ['Cyrillic case', addTag(['Дом'], 'дОМ'), ['Дом']],
  ])('%s', (_name, result, expected) => {
    expect(result).toEqual(expected);
  });

  it('never changes the list it is given', () => {
    const tags = ['Work'];
    addTag(tags, 'home');
    removeTag(tags, 'work');
    expect(tags).toEqual(['Work']);
  });

  it.each([
    [{ tags: ['Семья'] }, 'семья', true],
    [{ tags: ['a', 'b'] }, 'B', true],
    [{ tags: ['a'] }, 'ab', false],
    [{}, 'a', false],
    [{ tags: null }, 'a', false],
  ])('hasTag(%j, %j) is %s', (item, tag, expected) => {
    expect(hasTag(item, tag)).toBe(expected);
  });

  it.each([
    ['ÄRGER', 'ärger', true],
    ['Ёлка', 'ёлка', true],
    ['ёлка', 'елка', false],
    ['a-b', 'a_b', false],
  ])('sameTag(%j, %j) is %s', (a, b, expected) => {
    expect(sameTag(a, b)).toBe(expected);
  });
});

describe('extractHashTags', () => {
  it.each([
    ['Купить молоко #Дом #дом #work', 'Купить молоко', ['Дом', 'work']],
    ['#work', '#work', []],
    ['#a #b', '#a #b', []],
    ['mail#work', 'mail#work', []],
    ['a #b-c_d', 'a', ['b-c_d']],
    ['x #a#b', 'x #b', ['a']],
    ['#a, then b', ', then b', ['a']],
    ['call  #x   mum', 'call mum', ['x']],
    ['line\t#tab', 'line', ['tab']],
    ['#семья позвонить', 'позвонить', ['семья']],
    ['no tags here', 'no tags here', []],
    ['  ', '', []],
  ])('%j gives the title %j and the tags %j', (text, title, tags) => {
    expect(extractHashTags(text)).toEqual({ title, tags });
  });

  it('cuts a long tag word to the stored length', () => {
    expect(extractHashTags(`read #${'a'.repeat(45)}`).tags).toEqual(['a'.repeat(40)]);
  });
});

describe('tagsByUse', () => {
  it('counts case-insensitively, keeps the first form met and skips deleted items', () => {
    const items = [
      { tags: ['Work', 'home'] },
      { tags: ['work'] },
      { tags: ['home', 'gone'], deletedAt: '2026-03-01T10:00:00.000Z' },
      { tags: ['gone'], deletedAt: '2026-03-01T10:00:00.000Z' },
      { tags: ['WORK', 'errand'] },
      {},
      { tags: null },
    ];
    expect(tagsByUse(items)).toEqual(['Work', 'errand', 'home']);
  });

  it('breaks ties by locale-aware comparison of the remembered forms', () => {
    const items = [{ tags: ['zeta', 'Äpfel', 'beta', 'alpha'] }];
    expect(tagsByUse(items)).toEqual(['alpha', 'Äpfel', 'beta', 'zeta']);
  });
});
