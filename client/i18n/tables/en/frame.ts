import type { GroupTexts } from '../../types';

/** Frame, navigation and list texts. */
export const frameTexts = {
  app: {
    name: 'Corvane Quoma',
    company: 'Corvane',
  },
} satisfies GroupTexts<'frame', 'en'>;
