// The flows' driver over a Playwright page: the web build in Chromium.
import type { ElementHandle, Page, TestInfo } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor, type FlowDriver } from './driver';
import { asyncCall, startUpAndGo } from './pageScripts';

export function playwrightDriver(page: Page, artifacts: string, testInfo?: TestInfo): FlowDriver {
  const started = async (path: string) => {
    await page.evaluate(asyncCall(startUpAndGo(path), []));
  };
  /** The element the page script `body` answers, asked again while it answers none (see the host's driver). */
  const pageElement = (body: string, args: unknown[], what: string): Promise<ElementHandle> =>
    waitFor(
      what,
      async () => (await page.evaluateHandle<unknown>(asyncCall(body, args))).asElement() as ElementHandle | null,
    );
  return {
    road: 'chromium',
    async open(path = '/') {
      await page.goto('/');
      await started(path);
    },
    async restart(whileClosed) {
      await whileClosed?.();
      await page.reload();
      await started('/');
    },
    run: <T>(body: string, ...args: unknown[]) => page.evaluate(asyncCall(body, args)) as Promise<T>,
    async click(body, ...args) {
      await (await pageElement(body, args, 'the element to click')).click();
    },
    async chooseFiles(paths, body, ...args) {
      await (await pageElement(body, args, 'the file input')).setInputFiles([...paths]);
    },
    async saveFile(path, trigger) {
      // Without the file system's save picker, which no driver can answer, the page offers the
      // finished file as a download.
      await page.evaluate(() => {
        Object.defineProperty(window, 'showSaveFilePicker', { value: undefined, configurable: true });
      });
      const download = page.waitForEvent('download', { timeout: 120_000 });
      await trigger();
      await (await download).saveAs(path);
    },
    type: (text) => page.keyboard.type(text),
    press: (key) => page.keyboard.press(key),
    async openLink(link) {
      const url = new URL(link);
      await page.goto('/' + [url.host, url.pathname.replace(/^\//, '')].filter(Boolean).join('/') + url.search);
      await started('/');
    },
    async drag(from, to) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      // The browser sends its drag events from the second move on.
      await page.mouse.move(from.x, from.y + 8);
      await page.mouse.move(to.x, to.y + 2, { steps: 4 });
      await page.mouse.move(to.x, to.y);
      await page.mouse.up();
    },
    url: async () => page.url(),
    async resize(width, height) {
      await page.setViewportSize({ width, height });
      return page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    },
    async screenshot(name) {
      mkdirSync(artifacts, { recursive: true });
      const file = join(artifacts, `${name}-chromium.png`);
      await page.screenshot({ path: file });
      if (testInfo) await testInfo.attach(name, { path: file, contentType: 'image/png' });
      return file;
    },
  };
}
