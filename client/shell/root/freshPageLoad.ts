/** True unless this page came from a reload or a step back or forward in history. */
export function isFreshPageLoad(
  entries: () => readonly PerformanceEntry[] = () => performance.getEntriesByType('navigation'),
): boolean {
  const entry = entries()[0] as PerformanceNavigationTiming | undefined;
  return !entry || (entry.type !== 'reload' && entry.type !== 'back_forward');
}
