/** One finger on the touch screen, driven through the browser's input protocol. */
import type { Page } from '@playwright/test';

export interface Finger {
  down(x: number, y: number): Promise<void>;
  /** Moves in small steps, as a finger does. */
  move(x: number, y: number, steps?: number): Promise<void>;
  up(): Promise<void>;
}

export async function finger(page: Page): Promise<Finger> {
  const cdp = await page.context().newCDPSession(page);
  const send = async (type: 'touchStart' | 'touchMove' | 'touchEnd', x = 0, y = 0) => {
    await cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
    });
  };
  let at = { x: 0, y: 0 };
  return {
    async down(x, y) {
      at = { x, y };
      await send('touchStart', x, y);
    },
    async move(x, y, steps = 8) {
      const from = at;
      for (let step = 1; step <= steps; step += 1) {
        await send('touchMove', from.x + ((x - from.x) * step) / steps, from.y + ((y - from.y) * step) / steps);
      }
      at = { x, y };
    },
    up: () => send('touchEnd'),
  };
}
