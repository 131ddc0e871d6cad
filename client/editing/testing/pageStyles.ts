import '../../assets/styles/global.css';
import { createMemoryStorage } from '@core/testing';
import { createAppearance } from '@shell';

const storage = createMemoryStorage();
const appearance = createAppearance({ storage: () => storage, syncSystemBars: async () => undefined });

/**
 * Browser tests of the editing screens draw on the client's own stylesheet and token sheet, in the
 * theme asked for, as the running app does.
 */
export function usePageStyles(theme: 'light' | 'dark'): void {
  appearance().setTheme(theme);
}
