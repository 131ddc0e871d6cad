/**
 * Keeps Today's day lists on the present: every 30 s and whenever the window gets the focus, the
 * items store takes a new "now"; when the local calendar day changed, the store reloads as well.
 */
export const DATE_CHECK_MS = 30_000;

export interface DateCheckSources {
  refreshTime(): void;
  reload(): Promise<unknown>;
  now?: () => Date;
  /** Where the focus event is heard; the window by default. */
  target?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

/** Starts the check; the returned function stops the timer and the listener. */
export function startDateCheck(sources: DateCheckSources): () => void {
  const now = sources.now ?? (() => new Date());
  const target = sources.target ?? globalThis;
  let lastDay = now().toDateString();
  const check = () => {
    sources.refreshTime();
    const day = now().toDateString();
    if (day === lastDay) return;
    lastDay = day;
    // A failed reload keeps the last lists; the next database change reloads them.
    sources.reload().catch(() => undefined);
  };
  const timer = setInterval(check, DATE_CHECK_MS);
  target.addEventListener('focus', check);
  return () => {
    clearInterval(timer);
    target.removeEventListener('focus', check);
  };
}
