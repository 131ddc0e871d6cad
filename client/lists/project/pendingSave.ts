/**
 * One pending write of a value for one owner, made after a quiet spell or at once on `flush`; a
 * newer change replaces the pending one and starts the wait again.
 */

/** The quiet spell after the last keystroke before project notes are written. */
export const NOTE_SAVE_MS = 600;

export interface PendingSave<T> {
  change(ownerId: string, value: T): void;
  /** Writes the pending value now, if any, and clears it. */
  flush(): void;
  pending(): { ownerId: string; value: T } | null;
  /** Cancels the timer; the pending value stays until flushed. */
  dispose(): void;
}

export function createPendingSave<T>(
  write: (ownerId: string, value: T) => unknown,
  delayMs: number,
): PendingSave<T> {
  let pending: { ownerId: string; value: T } | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  const flush = () => {
    stop();
    const taken = pending;
    pending = null;
    if (taken) void write(taken.ownerId, taken.value);
  };
  return {
    change(ownerId, value) {
      pending = { ownerId, value };
      stop();
      timer = setTimeout(flush, delayMs);
    },
    flush,
    pending: () => pending,
    dispose: stop,
  };
}

/** Flushes when the page is being left or hidden, where an unmount may never come. */
export function flushWhenLeaving(flush: () => void, target: Window = window): () => void {
  const onHidden = () => {
    if (target.document.visibilityState === 'hidden') flush();
  };
  target.addEventListener('pagehide', flush);
  target.document.addEventListener('visibilitychange', onHidden);
  return () => {
    target.removeEventListener('pagehide', flush);
    target.document.removeEventListener('visibilitychange', onHidden);
  };
}

/** Whether a text block overflows six lines of its own line height (20 px when unreadable). */
export function overflowsSixLines(scrollHeight: number, lineHeight: number): boolean {
  const line = Number.isFinite(lineHeight) && lineHeight > 0 ? lineHeight : 20;
  return scrollHeight > 6 * line;
}
