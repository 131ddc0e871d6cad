/**
 * Resolves once the page has drawn its next frame: in the task after that frame's animation
 * callbacks, so its style, layout and paint have run. A page that draws no frames (hidden)
 * resolves after `limitMs` all the same; where there are no frames at all, in the next task.
 */
export function afterNextFrame(limitMs: number): Promise<void> {
  return new Promise((resolve) => {
    const frame = globalThis.requestAnimationFrame;
    if (typeof frame !== 'function') {
      setTimeout(resolve, 0);
      return;
    }
    const limit = setTimeout(resolve, limitMs);
    frame(() =>
      setTimeout(() => {
        clearTimeout(limit);
        resolve();
      }, 0),
    );
  });
}
