/** The program's stylesheet and colour tokens in the bench page, for the run of one body. */
import stylesheet from '../../../client/assets/styles/global.css?inline';
import { buildTokenSheet } from '../../../client/shell/appearance/tokenSheet';

export async function withStylesheet<T>(body: () => Promise<T>): Promise<T> {
  const sheets = [buildTokenSheet(), stylesheet].map((text) => {
    const element = document.createElement('style');
    element.textContent = text;
    document.head.append(element);
    return element;
  });
  try {
    return await body();
  } finally {
    for (const element of sheets) element.remove();
  }
}
