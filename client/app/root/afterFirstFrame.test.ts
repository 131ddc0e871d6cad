import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** The frame and idle callbacks the window would run, held until the test lets them. */
function heldWindow() {
  const frames: Array<() => void> = [];
  const idles: Array<() => void> = [];
  vi.stubGlobal('requestAnimationFrame', (run: () => void) => frames.push(run));
  vi.stubGlobal('requestIdleCallback', (run: () => void) => idles.push(run));
  return {
    pendingFrames: () => frames.length,
    frame: () => frames.splice(0).forEach((run) => run()),
    idle: () => idles.splice(0).forEach((run) => run()),
  };
}

async function freshModules() {
  vi.resetModules();
  const started = await import('./startedServices');
  const { afterFirstFrame } = await import('./afterFirstFrame');
  return { ...started, afterFirstFrame };
}

function deferred() {
  let settle!: { resolve: () => void; reject: (error: unknown) => void };
  const promise = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

describe('work held until the first frame', () => {
  let window: ReturnType<typeof heldWindow>;
  beforeEach(() => (window = heldWindow()));
  afterEach(() => vi.unstubAllGlobals());

  it('waits for the start-up services, then the next frame, then an idle moment, even when asked before the root mounts', async () => {
    const { afterFirstFrame, recordStartedServices } = await freshModules();
    const run = vi.fn();
    afterFirstFrame(run);
    const services = deferred();
    recordStartedServices(services.promise);
    window.frame();
    window.idle();
    await Promise.resolve();
    expect(run).not.toHaveBeenCalled();

    services.resolve();
    await vi.waitFor(() => expect(window.pendingFrames()).toBe(1));
    window.idle();
    expect(run).not.toHaveBeenCalled();
    window.frame();
    expect(run).not.toHaveBeenCalled();
    window.idle();
    expect(run).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['ran to their end', (services: ReturnType<typeof deferred>) => services.resolve()],
    [
      'stopped at a failure',
      (services: ReturnType<typeof deferred>) => services.reject(new Error('reload failed')),
    ],
  ])('runs once the services %s, when asked after the root mounted', async (_, settle) => {
    const { afterFirstFrame, recordStartedServices } = await freshModules();
    const services = deferred();
    services.promise.catch(() => undefined);
    recordStartedServices(services.promise);
    const run = vi.fn();
    afterFirstFrame(run);
    settle(services);
    await vi.waitFor(() => {
      window.frame();
      window.idle();
      expect(run).toHaveBeenCalledTimes(1);
    });
  });
});
