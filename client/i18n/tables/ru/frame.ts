import type { GroupTexts } from '../../types';

/** Frame, navigation and list texts. */
export const frameTexts = {
  app: {
    name: 'Корвейн Квома',
    company: 'Корвейн',
  },
} satisfies GroupTexts<'frame', 'ru'>;
