/**
 * A change the screen showed before it was written, whose write then failed, has already been put
 * back on screen by the stores; this says so to the user through the toast queue.
 */
import type { AppEngine } from '@core';
import { showToast } from './toasts';

/** Toasts `message()` for each failed write the engine had shown; returns the function that stops it. */
export function toastShownWriteFailures(engine: AppEngine, message: () => string): () => void {
  return engine.bus.screen.onFailure(() => showToast(message()));
}
