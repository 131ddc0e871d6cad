/**
 * Resolves once the page has drawn its next frame: in a task after that frame's animation
 * callbacks, so its style, layout and paint have run. A page that draws no frames (hidden)
 * resolves after `limitMs` all the same; where there are no frames at all, at once.
 *
 * The task after the frame comes through a message channel, not a timer, so a test's fake timers
 * do not hold it.
 */
export function afterNextFrame(limitMs: number): Promise<void> {
  const frame = globalThis.requestAnimationFrame;
  if (typeof frame !== 'function') return Promise.resolve();
  return new Promise((resolve) => {
    const limit = setTimeout(resolve, limitMs);
    frame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        clearTimeout(limit);
        resolve();
      };
      channel.port2.postMessage(null);
    });
  });
}
