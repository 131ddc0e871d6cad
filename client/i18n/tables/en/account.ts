import type { GroupTexts } from '../../types';

/** Account, sharing and notification texts. */
export const accountTexts = {} satisfies GroupTexts<'account', 'en'>;
