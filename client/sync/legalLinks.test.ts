import { describe, expect, it } from 'vitest';
import { legalLinks } from './legalLinks';

const settings = { siteUrl: 'https://corvane.example', supportEmail: 'help@corvane.example' };

describe('legalLinks', () => {
  it.each([
    ['en', 'en'],
    ['ru', 'ru'],
    ['de', 'ru'],
  ])('gives %s the "%s" pages', (locale, lang) => {
    expect(legalLinks(locale, settings)).toEqual({
      support: `https://corvane.example/${lang}/support`,
      supportEmail: 'mailto:help@corvane.example',
      privacy: `https://corvane.example/${lang}/legal/privacy-policy`,
      terms: `https://corvane.example/${lang}/legal/terms-of-use`,
      offer: `https://corvane.example/${lang}/legal/public-offer`,
    });
  });
});
