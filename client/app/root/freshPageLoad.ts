import { isNarrowWindow } from '@shell';

type NavigationEntries = () => readonly PerformanceEntry[];

const navigationEntries: NavigationEntries = () => performance.getEntriesByType('navigation');

/** True unless this page came from a reload or a step back or forward in history. */
export function isFreshPageLoad(entries: NavigationEntries = navigationEntries): boolean {
  const entry = entries()[0] as PerformanceNavigationTiming | undefined;
  return !entry || (entry.type !== 'reload' && entry.type !== 'back_forward');
}

/**
 * Whether the start at `path` moves on to the phone home: "/" on a fresh load in a narrow window.
 * A reload or a step in history stays where it was, and so does any other address.
 */
export function startsOnPhoneHome(path: string, entries: NavigationEntries = navigationEntries): boolean {
  return path === '/' && isNarrowWindow() && isFreshPageLoad(entries);
}
