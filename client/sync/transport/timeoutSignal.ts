/**
 * A signal that aborts a request after `ms` with a "TimeoutError", like AbortSignal.timeout, but
 * on the page's own timers so that tests can move time. The timer never keeps Node alive.
 */
export function timeoutSignal(ms: number): AbortSignal {
  const controller = new AbortController();
  const timer = setTimeout(() => {
    controller.abort(new DOMException('The request took too long.', 'TimeoutError'));
  }, ms) as unknown as { unref?: () => void };
  timer.unref?.();
  return controller.signal;
}
