/**
 * The page the editing pieces' browser tests draw on: the application's stylesheet, tokens, theme
 * and accent, and screenshots saved under the repository's build/ folder.
 */
import '../../assets/styles/global.css';
import { page } from 'vitest/browser';
import { createMemoryStorage } from '@core/testing';
import { createAppearance } from '@shell';

const storage = createMemoryStorage();
const appearance = createAppearance({ storage: () => storage, syncSystemBars: async () => undefined });

export type TestTheme = 'light' | 'dark';

export async function paintPage(
  theme: TestTheme,
  width = 1280,
  height = width < 768 ? 844 : 800,
): Promise<void> {
  await page.viewport(width, height);
  appearance().setTheme(theme);
  document.body.style.margin = '0';
  document.body.style.background = 'var(--color-bg)';
}

export function resetPage(): void {
  appearance().setTheme('light');
}

/** Saves a screenshot as build/screens/editing/<name>.png. */
export async function screenshot(name: string): Promise<void> {
  await page.screenshot({ path: `../../../build/screens/editing/${name}.png` });
}

export const THEMES: readonly TestTheme[] = ['light', 'dark'];
