import { isValidLink, LINK_PRODUCTS } from '@core';
import { describe, expect, it } from 'vitest';
import {
  describeLink,
  PRODUCT_BASE_URLS,
  PRODUCT_NAMES,
  productBaseUrlsOf,
  shortLinkLabel,
} from './productLinks';

describe('product names and base addresses', () => {
  it('names every product of the core list', () => {
    expect(Object.keys(PRODUCT_NAMES)).toEqual(LINK_PRODUCTS.map((product) => product.id));
    expect(PRODUCT_NAMES.accounts).toBe('Corvane ID');
  });

  it('takes only the settings that are set and not empty', () => {
    expect(
      productBaseUrlsOf({ LARKPAGE_URL: 'https://lark.example.test/', BRIMMET_URL: '  ', ACCOUNTS_URL: '' }),
    ).toEqual({ larkpage: 'https://lark.example.test/' });
    expect(PRODUCT_BASE_URLS).toEqual({});
  });
});

describe('describeLink', () => {
  it.each([
    [
      'an untitled Larkpage reference',
      { uri: 'corvane:larkpage/doc/a1b2' },
      {},
      { product: 'Larkpage', label: 'doc a1b2', href: null },
    ],
    [
      'a reference with a base address',
      { uri: 'corvane:larkpage/doc/a1b2', title: 'Plan' },
      { larkpage: 'https://lark.example.test//' },
      { product: 'Larkpage', label: 'Plan', href: 'https://lark.example.test/doc/a1b2' },
    ],
    [
      'an untitled web link on a www host',
      { uri: 'https://www.example.test/path?q=1', kind: 'spec' },
      {},
      { product: null, label: 'example.test', href: 'https://www.example.test/path?q=1', kind: 'spec' },
    ],
    [
      'a text that is no address',
      { uri: 'http://' + 'x'.repeat(100) + ' y' },
      {},
      { product: null, label: 'x'.repeat(80), href: 'http://' + 'x'.repeat(100) + ' y' },
    ],
  ])('%s', (_case, link, bases, expected) => {
    expect(describeLink(link, bases)).toMatchObject(expected);
  });

  it.each([
    ['HTTPS://Example.test/a', 'example.test'],
    ['ftp://example.test/file', 'ftp://example.test/file'],
    ['not a link', 'not a link'],
  ])('shortLinkLabel(%s) is %s', (text, label) => {
    expect(shortLinkLabel(text)).toBe(label);
  });
});

describe('isValidLink', () => {
  it.each([
    ['a fourth part', 'corvane:larkpage/doc/a/b'],
    ['an empty part', 'corvane:larkpage//a'],
    ['an unlisted product', 'corvane:other/doc/a'],
    ['a type starting with "-"', 'corvane:larkpage/-doc/a'],
    ['the scheme alone', 'https://'],
    ['a space', 'https://example.test/a b'],
  ])('refuses %s', (_case, uri) => {
    expect(isValidLink(uri)).toBe(false);
  });

  it.each(['corvane:brimmet/Board/x-1', 'HTTP://example.test'])('accepts %s', (uri) => {
    expect(isValidLink(uri)).toBe(true);
  });
});
