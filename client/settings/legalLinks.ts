// The support and legal addresses come from the build settings of the account folder, where the
// sign-in gate reads them too; the settings pages take them from here.
export { legalLinks, siteLanguage } from '@sync';
export type { LegalLinks } from '@sync';
