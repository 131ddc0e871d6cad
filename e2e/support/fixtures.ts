/**
 * The fixtures every end-to-end spec builds on: a fresh context per test (Berlin time, en-US
 * unless a test says ru-RU), the storage preset of a device that has been used before, the two
 * viewports, geometry checks and screenshots named <spec>-<case>-<theme>-<width>.png.
 */
import { expect, test as base, type Locator, type Page, type TestInfo } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import { basename, join } from 'node:path';

export const VIEWPORTS = {
  desktop: { width: 1280, height: 800 },
  phone: { width: 390, height: 844 },
} as const;
export type ViewportName = keyof typeof VIEWPORTS;

/** `test.use(PHONE)`: the phone viewport with a touch screen. */
export const PHONE = { viewport: VIEWPORTS.phone, hasTouch: true, isMobile: true } as const;

export const ARTIFACTS = join(__dirname, '..', '..', 'build', 'e2e-artifacts');

export interface StoragePreset {
  /** The interface language stored on the device. */
  locale: 'en' | 'ru';
}

export interface E2eOptions {
  /** The storage of a device that has been used before; false for a first run. */
  storagePreset: StoragePreset | false;
  /** Extra local-storage entries written before the page's own scripts run. */
  storedEntries: Record<string, string>;
}

/** Writes the preset (today's splash day in the context's time zone) and the entries, once per tab. */
export function presetScript(preset: StoragePreset | false, entries: Record<string, string>): string {
  return `(() => {
    try {
      const preset = ${JSON.stringify(preset)};
      const entries = ${JSON.stringify(entries)};
      if (sessionStorage.getItem('e2e.seeded') === '1') return;
      sessionStorage.setItem('e2e.seeded', '1');
      if (preset) {
        const now = new Date();
        const day = now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' + String(now.getDate()).padStart(2, '0');
        localStorage.setItem('corvane.splash-day.v1', day);
        localStorage.setItem('corvane.capability.v1', JSON.stringify({ level: 'standard', onboardedAt: now.toISOString() }));
        localStorage.setItem('corvane.locale.v1', preset.locale);
      }
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    } catch (error) {}
  })();`;
}

export const test = base.extend<E2eOptions>({
  storagePreset: [{ locale: 'en' }, { option: true }],
  storedEntries: [{}, { option: true }],
  page: async ({ page, storagePreset, storedEntries }, use) => {
    await page.addInitScript(presetScript(storagePreset, storedEntries));
    await use(page);
  },
});

export { expect };

/** Opens the start page and waits until start-up has finished. */
export async function openApp(page: Page, path = '/'): Promise<void> {
  await page.goto(path);
  await waitForStart(page);
}

/** Waits for the page's test hooks, which load a moment after the page, then for start-up. */
export async function waitForStart(page: Page): Promise<void> {
  await page.waitForFunction(() => window.__cvnTest !== undefined);
  await page.evaluate(() => window.__cvnTest!.ready());
}

type Box = { x: number; y: number; width: number; height: number };

export async function expectInViewport(page: Page, locator: Locator): Promise<Box> {
  await expect(locator).toBeVisible();
  const box = await locator.boundingBox();
  const size = page.viewportSize()!;
  expect(box, 'has a box').not.toBeNull();
  expect(box!.x).toBeGreaterThanOrEqual(0);
  expect(box!.y).toBeGreaterThanOrEqual(0);
  expect(box!.x + box!.width).toBeLessThanOrEqual(size.width + 0.5);
  expect(box!.y + box!.height).toBeLessThanOrEqual(size.height + 0.5);
  return box!;
}

/** No two of the named boxes overlap. */
export async function expectNoOverlap(named: Record<string, Locator>): Promise<void> {
  const boxes = await Promise.all(
    Object.entries(named).map(async ([name, locator]) => [name, await locator.boundingBox()] as const),
  );
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) {
      const [nameA, a] = boxes[i]!;
      const [nameB, b] = boxes[j]!;
      if (!a || !b) continue;
      const overlap =
        a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
      expect(overlap, `${nameA} overlaps ${nameB}`).toBe(false);
    }
  }
}

export async function expectNoHorizontalOverflow(page: Page): Promise<void> {
  const { scrollWidth, innerWidth } = await page.evaluate(() => ({
    scrollWidth: document.documentElement.scrollWidth,
    innerWidth: window.innerWidth,
  }));
  expect(scrollWidth).toBeLessThanOrEqual(innerWidth);
}

/** Saves a screenshot as an artefact (never compared): <spec>-<case>-<theme>-<width>.png. */
export async function saveScreenshot(
  page: Page,
  testInfo: TestInfo,
  name: string,
  theme: string,
): Promise<string> {
  const spec = basename(testInfo.file).replace(/\.spec\.ts$/, '');
  const dir = join(ARTIFACTS, 'screens');
  mkdirSync(dir, { recursive: true });
  const file = join(dir, `${spec}-${name}-${theme}-${page.viewportSize()!.width}.png`);
  await page.screenshot({ path: file });
  return file;
}

/** The colour of one pixel of a PNG screenshot, read in a blank page, as "#rrggbb". */
export async function pixelColour(page: Page, png: Buffer, x: number, y: number): Promise<string> {
  const probe = await page.context().newPage();
  try {
    return await probe.evaluate(
      async ({ data, x, y }) => {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d')!;
        context.drawImage(bitmap, 0, 0);
        const [r, g, b] = context.getImageData(x, y, 1, 1).data;
        return '#' + [r, g, b].map((v) => v!.toString(16).padStart(2, '0')).join('');
      },
      { data: png.toString('base64'), x, y },
    );
  } finally {
    await probe.close();
  }
}

declare global {
  interface Window {
    __cvnTest?: {
      ready(): Promise<void>;
      seed(fixture: unknown): Promise<void>;
      canGoBack(): boolean;
      updateItem(id: string, patch: Record<string, unknown>): Promise<void>;
      item(id: string): Promise<Record<string, unknown> | null>;
    };
  }
}
