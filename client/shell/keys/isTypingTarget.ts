const TYPING_SELECTOR = 'input, textarea, [contenteditable]:not([contenteditable="false"])';

/** Whether a key aimed at this target (or the focused element) goes into a text field. */
export function isTypingTarget(value: unknown): boolean {
  return (
    typeof Element !== 'undefined' && value instanceof Element && value.closest(TYPING_SELECTOR) !== null
  );
}
