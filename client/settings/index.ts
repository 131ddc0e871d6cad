// The settings folder's public surface. Other folders import only this, as '@settings'.
export { legalLinks, siteLanguage } from './legalLinks';
export type { LegalLinks } from './legalLinks';
