/**
 * The page the lists' browser tests draw on: the application's stylesheet, tokens and theme, and
 * screenshots saved under the repository's build/ folder.
 */
import '../../assets/styles/global.css';
import { page } from 'vitest/browser';
import { createMemoryStorage } from '@core/testing';
import { createAppearance } from '@shell';

const storage = createMemoryStorage();
const appearance = createAppearance({ storage: () => storage, syncSystemBars: async () => undefined });

export type ListTheme = 'light' | 'dark';
export const LIST_THEMES: readonly ListTheme[] = ['light', 'dark'];

export async function paintListPage(theme: ListTheme, width = 1280, height = width < 768 ? 844 : 800) {
  await page.viewport(width, height);
  appearance().setTheme(theme);
  document.body.style.margin = '0';
  document.body.style.background = 'var(--color-bg)';
}

export function resetListPage(): void {
  appearance().setTheme('light');
}

/** Saves a screenshot as build/screens/lists/<name>.png. */
export async function listScreenshot(name: string): Promise<void> {
  await page.screenshot({ path: `../../../build/screens/lists/${name}.png` });
}
