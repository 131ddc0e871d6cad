/**
 * What a frame costs: the change and the render work it starts, then the frame's own callbacks
 * through a forced style and layout. The wait for the display is not counted, so a figure is the
 * same whichever moment of the display's cycle the change happens at.
 */
import { watch, type WatchSource } from "vue";
import { nextFrame } from "./measure";

/** Style and layout now, as the frame would run them. */
export const forceLayout = (element: HTMLElement) => element.getBoundingClientRect();

export interface FrameCost {
  /** From the change to the patched page. */
  patch: number;
  /** The patch plus the next frame's work through its style and layout. */
  frame: number;
}

/** The work of the next frame, from its first callback, which `armed` registers, through a forced layout. */
export function frameWork(
  frameStart: () => number,
  host: HTMLElement,
): Promise<number> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      forceLayout(host);
      resolve(performance.now() - frameStart());
    }),
  );
}

/** A change of the store, from the moment `source` changes until the frame that shows it. */
export async function storeChangeCost(
  source: WatchSource,
  change: () => Promise<unknown>,
  host: HTMLElement,
): Promise<FrameCost> {
  await nextFrame();
  let changedAt = Number.NaN;
  let frameStart = Number.NaN;
  const stopSync = watch(
    source,
    () => {
      if (!Number.isNaN(changedAt)) return;
      changedAt = performance.now();
      requestAnimationFrame(() => (frameStart = performance.now()));
    },
    { flush: "sync" },
  );
  const patchedAt = new Promise<number>((resolve) => {
    const stop = watch(
      source,
      () => {
        stop();
        resolve(performance.now());
      },
      { flush: "post" },
    );
  });
  const done = change();
  const patched = await patchedAt;
  stopSync();
  const work = await frameWork(() => frameStart, host);
  await done;
  const patch = patched - changedAt;
  return { patch, frame: patch + work };
}

