/**
 * Browser tests draw on the page as users get it: the global stylesheet and the token sheet of the
 * appearance state, in the theme a test asks for.
 */
import '../../assets/styles/global.css';
import { page } from 'vitest/browser';
import { createMemoryStorage } from '@core/testing';
import { createAppearance } from '../appearance/useAppearance';

const storage = createMemoryStorage();
const appearance = createAppearance({
  storage: () => storage,
  matchMedia: undefined,
  syncSystemBars: async () => undefined,
});

/** Paints the page in the theme, light unless named. */
export function paintPage(theme: 'light' | 'dark' = 'light'): void {
  appearance().setTheme(theme);
}

/** Waits until the element's opening animations have run to their end. */
export async function settled(element: Element): Promise<void> {
  await Promise.all(element.getAnimations({ subtree: true }).map((animation) => animation.finished));
}

/**
 * Resolves once a menu or popover that has just closed has run its own return of the focus: its
 * focus scope does that on a timer it sets as it unmounts, and a timer set after that one runs
 * after it.
 */
export function focusReturned(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** The two windows every screen is checked at, each in the light and the dark theme. */
export const WINDOWS_AND_THEMES = (
  [
    [1280, 800],
    [390, 844],
  ] as const
).flatMap(([width, height]) => (['light', 'dark'] as const).map((theme) => [width, height, theme] as const));

/** Sizes the window and paints the page for one of those cases. */
export async function showAt(width: number, height: number, theme: 'light' | 'dark'): Promise<void> {
  await page.viewport(width, height);
  paintPage(theme);
}
