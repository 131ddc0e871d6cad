import '../../assets/styles/global.css';
import { accentPalette, buildTokenSheet, TOKEN_SHEET_ID } from '@shell';

/**
 * Browser tests of the editing screens draw on the client's own stylesheet and token sheet, in the
 * theme asked for, with the default accent, as the running app does.
 */
export function usePageStyles(theme: 'light' | 'dark'): void {
  const root = document.documentElement;
  if (!document.getElementById(TOKEN_SHEET_ID)) {
    const sheet = document.createElement('style');
    sheet.id = TOKEN_SHEET_ID;
    sheet.textContent = buildTokenSheet();
    document.head.append(sheet);
  }
  root.dataset.theme = theme;
  root.style.setProperty('--accent', accentPalette.indigo);
  root.style.setProperty('color-scheme', theme);
  document.body.style.background = 'var(--color-bg)';
  document.body.style.color = 'var(--color-text)';
}
