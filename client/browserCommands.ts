/**
 * Browser-test commands that run in the test runner's Node process: test control of the local
 * service answers loopback peers only and sends no CORS headers, so pages reach it through here.
 */
import type { BrowserCommand } from 'vitest/node';

export const quomaControl: BrowserCommand<
  [url: string, method: 'GET' | 'POST', path: string, body?: Record<string, unknown>]
> = async (_context, url, method, path, body) => {
  let address = new URL(url).origin + path;
  let init: RequestInit = { method };
  if (method === 'GET' && body) address += '?' + new URLSearchParams(body as Record<string, string>);
  else if (body)
    init = { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
  const response = await fetch(address, init);
  if (!response.ok) throw new Error(`test control ${method} ${path}: ${response.status}`);
  return response.json();
};

declare module 'vitest/browser' {
  interface BrowserCommands {
    quomaControl(
      url: string,
      method: 'GET' | 'POST',
      path: string,
      body?: Record<string, unknown>,
    ): Promise<unknown>;
  }
}

/** Emulates the user's motion preference in the test page, as the system setting would. */
export const emulateReducedMotion: BrowserCommand<[reduce: boolean]> = async (context, reduce) => {
  await context.page.emulateMedia({ reducedMotion: reduce ? 'reduce' : 'no-preference' });
};

declare module 'vitest/browser' {
  interface BrowserCommands {
    emulateReducedMotion(reduce: boolean): Promise<void>;
  }
}

/**
 * The real mouse of the browser, at coordinates inside the test page: a press, moves and a release
 * drive the browser's own drag and drop, so a test can look at the page in the middle of a drag.
 */
export const testMouse: BrowserCommand<
  [action: 'down' | 'move' | 'up', x?: number, y?: number, steps?: number]
> = async (context, action, x = 0, y = 0, steps = 1) => {
  const box = await context.iframe.owner().boundingBox();
  const frame = await context.frame();
  const innerWidth = await frame.evaluate(() => window.innerWidth);
  // The runner may show the test page scaled down inside its own.
  const scale = box && innerWidth > 0 ? box.width / innerWidth : 1;
  const left = (box?.x ?? 0) + x * scale;
  const top = (box?.y ?? 0) + y * scale;
  const mouse = context.page.mouse;
  if (action === 'down') {
    await mouse.move(left, top);
    await mouse.down();
  } else if (action === 'move') await mouse.move(left, top, { steps });
  else await mouse.up();
};

declare module 'vitest/browser' {
  interface BrowserCommands {
    testMouse(action: 'down' | 'move' | 'up', x?: number, y?: number, steps?: number): Promise<void>;
  }
}
