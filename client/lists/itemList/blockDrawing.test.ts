import { describe, expect, it } from 'vitest';
import { effectScope, nextTick, shallowRef } from 'vue';
import {
  firstDrawnRows,
  MARGIN_ROWS,
  SLICE_MS,
  SMALLEST_ROW_PX,
  useBlockDrawing,
  type DrawnBlock,
} from './blockDrawing';

const block = (key: string, rows: number): DrawnBlock => ({
  key,
  rows: Array.from({ length: rows }, (_, index) => ({ id: `${key}-${index}` })),
});

/** A window whose height holds 96 rows with the margin. */
const TALL_WINDOW_PX = (96 - MARGIN_ROWS) * SMALLEST_ROW_PX;

/**
 * A list's blocks over a drawing whose tasks run when told, on a clock that moves only when told,
 * seen through a view `viewHeight` high.
 */
function drawingOf(initial: readonly DrawnBlock[], costPerBlock = 1, viewHeight = TALL_WINDOW_PX) {
  const blocks = shallowRef<readonly DrawnBlock[]>(initial);
  const urgent = shallowRef<string | null>(null);
  const tasks: (() => void)[] = [];
  const frames: (() => void)[] = [];
  let clock = 0;
  const scope = effectScope();
  const drawing = scope.run(() =>
    useBlockDrawing({
      blocks: () => blocks.value,
      urgentRow: () => urgent.value,
      nextTask: (run) => tasks.push(run),
      afterFrame: (run) => frames.push(run),
      afterUpdate: async () => {
        clock += costPerBlock;
        await nextTick();
      },
      now: () => clock,
      viewHeight: () => viewHeight,
    }),
  )!;
  const waitingKeys = () => blocks.value.filter((b) => drawing.waiting(b.key)).map((b) => b.key);
  /** Runs the next task (the one after a frame first) and the updates it waits for; the blocks it drew. */
  async function runTask(): Promise<string[]> {
    const before = waitingKeys();
    const task = frames.shift() ?? tasks.shift();
    if (task) task();
    for (let i = 0; i < 20; i++) await nextTick();
    return before.filter((key) => !drawing.waiting(key));
  }
  return { blocks, urgent, tasks, frames, drawing, waitingKeys, runTask, stop: () => scope.stop() };
}

describe('firstDrawnRows', () => {
  it.each([
    ['no height', 0, MARGIN_ROWS],
    ['a short window', 400, 12 + MARGIN_ROWS],
    ['an 800 px window', 800, 23 + MARGIN_ROWS],
    ['a full-height 1440 px window', 1440, 40 + MARGIN_ROWS],
    ['a portrait 2160 px window', 2160, 60 + MARGIN_ROWS],
  ])('draws for %s the rows that fit at the smallest row height, and a margin', (_, height, rows) => {
    expect(firstDrawnRows(height)).toBe(rows);
    // Every row the view can show is among them.
    expect((rows - MARGIN_ROWS) * SMALLEST_ROW_PX).toBeGreaterThanOrEqual(height);
  });
});

describe('useBlockDrawing', () => {
  it('draws the first rows at once and the rest in later tasks, top to bottom', async () => {
    const list = drawingOf(['a', 'b', 'c', 'd', 'e'].map((key) => block(key, 32)));
    expect(firstDrawnRows(TALL_WINDOW_PX)).toBe(96);
    expect(list.waitingKeys()).toEqual(['d', 'e']);
    // The slices start after the frame that shows the first rows.
    expect(list.frames).toHaveLength(1);
    expect(list.tasks).toHaveLength(0);
    // Each block costs more than a slice, so each task draws one.
    const slow = drawingOf(
      ['a', 'b', 'c', 'd', 'e'].map((key) => block(key, 32)),
      SLICE_MS,
    );
    expect(await slow.runTask()).toEqual(['d']);
    expect(await slow.runTask()).toEqual(['e']);
    expect(slow.tasks).toHaveLength(0);
    // Cheap blocks share one task, up to the slice's time.
    expect(await list.runTask()).toEqual(['d', 'e']);
    expect(list.tasks).toHaveLength(0);
  });

  it.each([
    ['a list that fits the first rows', [block('a', 64), block('b', 32)]],
    ['no rows', []],
  ])('leaves nothing waiting for %s', (_, blocks) => {
    const list = drawingOf(blocks);
    expect(list.waitingKeys()).toEqual([]);
    expect([...list.frames, ...list.tasks]).toHaveLength(0);
  });

  it.each([
    ['a short window', 400, ['a', 'b']],
    ['an 800 px window', 800, ['a', 'b', 'c', 'd']],
    ['a window taller than the list', 3000, ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j']],
  ])('draws with the list, in %s, the blocks up to the rows the window holds', (_, height, drawn) => {
    const keys = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'];
    const list = drawingOf(
      keys.map((key) => block(key, 8)),
      1,
      height,
    );
    expect(list.waitingKeys()).toEqual(keys.filter((key) => !drawn.includes(key)));
  });

  it('draws blocks that arrive a few at a time at once, and waits again for a batch of many', async () => {
    const list = drawingOf([block('a', 32)]);
    list.blocks.value = [block('a', 32), block('b', 40)];
    await nextTick();
    expect(list.waitingKeys()).toEqual([]);
    // A new grouping: every block is new.
    list.blocks.value = ['x', 'y', 'z', 'w'].map((key) => block(key, 40));
    await nextTick();
    expect(list.waitingKeys()).toEqual(['w']);
  });

  it('forgets a waiting block that leaves the list', async () => {
    const list = drawingOf(['a', 'b', 'c', 'd', 'e'].map((key) => block(key, 32)));
    list.blocks.value = list.blocks.value.filter((b) => b.key !== 'd');
    await nextTick();
    expect(list.waitingKeys()).toEqual(['e']);
    expect(await list.runTask()).toEqual(['e']);
  });

  it('draws the block of a highlighted row with the first ones, and everything once a row waiting is highlighted', async () => {
    const blocks = ['a', 'b', 'c', 'd', 'e', 'f'].map((key) => block(key, 32));
    const list = drawingOf([]);
    list.urgent.value = 'e-3';
    list.blocks.value = blocks;
    await nextTick();
    expect(list.waitingKeys()).toEqual(['d', 'f']);
    list.urgent.value = 'f-0';
    await nextTick();
    expect(list.waitingKeys()).toEqual([]);
  });

  it('draws everything waiting on request, and stops drawing once disposed', async () => {
    const keys = ['a', 'b', 'c', 'd', 'e', 'f'];
    const list = drawingOf(keys.map((key) => block(key, 32)));
    list.drawing.drawAll();
    expect(list.waitingKeys()).toEqual([]);

    const stopped = drawingOf(keys.map((key) => block(key, 32)));
    stopped.stop();
    await stopped.runTask();
    expect(stopped.waitingKeys()).toEqual(['d', 'e', 'f']);
  });
});
