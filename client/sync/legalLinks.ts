/** The addresses of the support page, the support mailbox and the legal documents, per language. */
import { buildSettings, type BuildSettings } from './config';

export interface LegalLinks {
  support: string;
  supportEmail: string;
  privacy: string;
  terms: string;
  offer: string;
}

/** The site's language segment: "en" for English, "ru" for every other interface language. */
export function siteLanguage(locale: string): 'en' | 'ru' {
  return locale === 'en' ? 'en' : 'ru';
}

export function legalLinks(
  locale: string,
  settings: Pick<BuildSettings, 'siteUrl' | 'supportEmail'> = buildSettings,
): LegalLinks {
  const root = `${settings.siteUrl}/${siteLanguage(locale)}`;
  return {
    support: `${root}/support`,
    supportEmail: `mailto:${settings.supportEmail}`,
    privacy: `${root}/legal/privacy-policy`,
    terms: `${root}/legal/terms-of-use`,
    offer: `${root}/legal/public-offer`,
  };
}
