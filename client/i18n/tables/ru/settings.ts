import type { GroupTexts } from '../../types';

/** Settings, update and import texts. */
export const settingsTexts = {} satisfies GroupTexts<'settings', 'ru'>;
