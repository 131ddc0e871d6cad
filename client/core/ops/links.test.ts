import { describe, expect, it } from 'vitest';
import { isValidLink, normalizeLinks, parseProductLink, resolveProductLink } from './links';

describe('parseProductLink', () => {
  it.each<[string, unknown, ReturnType<typeof parseProductLink>]>([
    ['a reference', 'corvane:larkpage/doc/abc-1', { product: 'larkpage', type: 'doc', id: 'abc-1' }],
    ['type and id in capitals', 'corvane:quoma/TASK/AB-9', { product: 'quoma', type: 'TASK', id: 'AB-9' }],
    ['a fourth part', 'corvane:larkpage/doc/abc-1/x', null],
    ['a trailing slash', 'corvane:larkpage/doc/abc-1/', null],
    ['a product outside the table', 'corvane:notion/doc/abc', null],
    ['a product in capitals', 'corvane:Larkpage/doc/abc', null],
    ['the scheme in capitals', 'Corvane:larkpage/doc/abc', null],
    ['a prototype member as product', 'corvane:constructor/doc/abc', null],
    ['an empty id', 'corvane:brimmet/doc/', null],
    ['two parts', 'corvane:brimmet/doc', null],
    ['an id starting with a hyphen', 'corvane:accounts/user/-x', null],
    ['another character in the id', 'corvane:accounts/user/a_b', null],
    ['not a text', 42, null],
  ])('%s', (_name, value, expected) => {
    expect(parseProductLink(value)).toEqual(expected);
  });
});

describe('isValidLink', () => {
  it.each<[string, unknown, boolean]>([
    ['a reference', 'corvane:quoma/item/01J', true],
    ['a web address', 'https://example.com/a?b=c', true],
    ['a scheme in capitals', 'HTTP://example.com', true],
    ['a blank inside', 'https://example.com/a b', false],
    ['nothing after the scheme', 'https://', false],
    ['a mail address', 'mailto:someone@example.com', false],
    ['another scheme', 'ftp://example.com', false],
    ['not a text', null, false],
  ])('%s', (_name, value, expected) => {
    expect(isValidLink(value)).toBe(expected);
  });
});

describe('normalizeLinks', () => {
  it.each<[string, unknown, ReturnType<typeof normalizeLinks>]>([
    [
      'uris differing only by blanks merge into one, the later values winning',
      [{ uri: 'https://a.example' }, { uri: '  https://a.example ', title: ' Spec ' }],
      [{ uri: 'https://a.example', title: 'Spec' }],
    ],
    [
      'a repeated uri keeps its first position and replaces title and kind',
      [
        { uri: 'https://a.example', title: 'A', kind: 'doc' },
        { uri: 'corvane:brimmet/board/b1', kind: 'board' },
        { uri: 'https://a.example', kind: ' ' },
      ],
      [{ uri: 'https://a.example' }, { uri: 'corvane:brimmet/board/b1', kind: 'board' }],
    ],
    [
      'invalid entries, empty texts and non-text members are dropped',
      [
        null,
        'https://x.example',
        { uri: 7 },
        { uri: 'ftp://x' },
        { uri: 'https://b.example', title: 3, kind: '' },
      ],
      [{ uri: 'https://b.example' }],
    ],
    ['only a mail address link', [{ uri: 'mailto:a@b.example' }], undefined],
    ['an empty list', [], undefined],
    ['not a list', { uri: 'https://a.example' }, undefined],
  ])('%s', (_name, value, expected) => {
    expect(normalizeLinks(value)).toEqual(expected);
  });
});

describe('resolveProductLink', () => {
  it.each<[string, string, Record<string, string>, string | null]>([
    ['a reference without a base address', 'corvane:larkpage/doc/abc-1', {}, null],
    [
      'a reference with a base address, trailing slashes removed',
      'corvane:larkpage/doc/abc-1',
      { larkpage: 'https://lark.example/app//' },
      'https://lark.example/app/doc/abc-1',
    ],
    ['a web address as it is', 'HTTPS://example.com/x', {}, 'HTTPS://example.com/x'],
    ['another scheme', 'ftp://example.com/x', {}, null],
  ])('%s', (_name, uri, bases, expected) => {
    expect(resolveProductLink(uri, bases)).toBe(expected);
  });

  it('resolves no reference in this build', () => {
    expect(resolveProductLink('corvane:quoma/item/01J')).toBeNull();
  });
});
