// Script text both drivers send to the page: a flow's body as an async function with the page
// helpers in scope, and start-up and in-app navigation.
import { PAGE_HELPERS } from './driver';

/** An expression whose value is the promise of `body` run with `args`. */
export function asyncCall(body: string, args: unknown[]): string {
  return `(async (...args) => { ${PAGE_HELPERS}\n${body}\n})(...${JSON.stringify(args)})`;
}

/** Waits for the end-to-end hooks and start-up, then moves the app to `path` without a reload. */
export function startUpAndGo(path: string): string {
  return `
    const deadline = Date.now() + 20000;
    while (window.__cvnTest === undefined) {
      if (Date.now() > deadline) throw new Error('the app did not start');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await window.__cvnTest.ready();
    const path = ${JSON.stringify(path)};
    // The start-up's own first navigation may still land after ours: go again until it holds.
    let tries = 0;
    // A screen has drawn once its heading is there (the item page's heading is its title field; a
    // settings page on a narrow window leaves its title to the top bar, so there the page itself).
    // The address changes before the new screen replaces the old one, so the heading must be one
    // drawn after our last move: each screen is drawn anew, never reused for another address.
    const heading = () =>
      document.querySelector('main .settings-page') ?? document.querySelector('main :is(h1, textarea)');
    let headingBefore = null;
    while (path !== '/' && (location.pathname !== path || heading() === null || heading() === headingBefore)) {
      if (Date.now() > deadline) throw new Error('the app did not show ' + path + ' (at ' + location.pathname + ')');
      if (location.pathname !== path && tries % 10 === 0) {
        headingBefore = heading();
        history.pushState(history.state, '', path);
        dispatchEvent(new PopStateEvent('popstate', { state: history.state }));
      }
      tries += 1;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return location.href;`;
}

/** The stored entries of a device that has been used before (see e2e/support/fixtures.ts). */
export const USED_DEVICE = `
  const now = new Date();
  const day = now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' + String(now.getDate()).padStart(2, '0');
  localStorage.setItem('corvane.splash-day.v1', day);
  localStorage.setItem('corvane.capability.v1', JSON.stringify({ level: 'standard', onboardedAt: now.toISOString() }));
  localStorage.setItem('corvane.locale.v1', 'en');
  return null;`;

/** Whether the entries of USED_DEVICE are stored. */
export const USED_DEVICE_KEPT = `
  return localStorage.getItem('corvane.locale.v1') === 'en' && localStorage.getItem('corvane.capability.v1') !== null;`;
