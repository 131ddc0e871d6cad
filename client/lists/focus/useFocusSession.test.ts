import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope } from 'vue';
import { makeItem } from '@core/testing';
import { FOCUS_TICK_MS, useFocusSession } from './useFocusSession';

const QUEUE = [makeItem('a'), makeItem('b'), makeItem('c')];

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => vi.useRealTimers());

function session(complete = vi.fn((_id: string) => Promise.resolve()), startId: string | null = null) {
  const scope = effectScope();
  const made = scope.run(() =>
    useFocusSession({
      queue: () => QUEUE,
      startId: () => startId,
      complete,
      failureText: () => 'could not save',
    }),
  )!;
  return { focus: made, complete, scope };
}

describe('useFocusSession', () => {
  it('ticks whole seconds while running and stops ticking when paused', async () => {
    const { focus } = session();
    focus.open();
    await vi.advanceTimersByTimeAsync(10 * FOCUS_TICK_MS);
    expect(focus.seconds.value).toBe(10);
    focus.toggleRunning();
    await vi.advanceTimersByTimeAsync(60_000);
    expect([focus.seconds.value, focus.running.value]).toEqual([10, false]);
    focus.toggleRunning();
    await vi.advanceTimersByTimeAsync(3 * FOCUS_TICK_MS);
    expect(focus.seconds.value).toBe(13);
  });

  it('Skip and Done move on at 0:00; the last one leads to the finished state', async () => {
    const { focus, complete } = session(undefined, 'b');
    focus.open();
    expect(focus.current.value?.id).toBe('b');
    await vi.advanceTimersByTimeAsync(5 * FOCUS_TICK_MS);
    focus.skip();
    expect([focus.current.value?.id, focus.seconds.value, focus.remaining.value]).toEqual(['c', 0, 1]);
    await focus.done();
    expect(complete).toHaveBeenCalledExactlyOnceWith('c');
    expect([focus.current.value, focus.remaining.value]).toEqual([null, 0]);
  });

  it('a Done still writing when the mode closes and reopens does not move the new run', async () => {
    let finish!: () => void;
    const complete = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { focus } = session(complete);
    focus.open();
    const writing = focus.done();
    expect(focus.completing.value).toBe(true);
    focus.skip();
    expect(focus.current.value?.id).toBe('a');
    focus.close();
    focus.open();
    finish();
    await writing;
    expect([focus.current.value?.id, focus.completing.value]).toEqual(['a', false]);
  });

  it('a failing Done shows the failure, keeps the item and can be pressed again', async () => {
    const complete = vi.fn().mockRejectedValueOnce(new Error('quota')).mockResolvedValueOnce(undefined);
    const { focus } = session(complete);
    focus.open();
    await focus.done();
    expect([focus.error.value, focus.current.value?.id]).toEqual(['could not save', 'a']);
    await focus.done();
    expect([focus.error.value, focus.current.value?.id]).toEqual(['', 'b']);
  });

  it('reopening starts afresh at the start item, and nothing ticks after the scope ends', async () => {
    const { focus, scope } = session(undefined, 'b');
    focus.open();
    focus.skip();
    await vi.advanceTimersByTimeAsync(4 * FOCUS_TICK_MS);
    focus.close();
    focus.open();
    expect([focus.current.value?.id, focus.seconds.value]).toEqual(['b', 0]);
    scope.stop();
    await vi.advanceTimersByTimeAsync(5 * FOCUS_TICK_MS);
    expect(focus.seconds.value).toBe(0);
  });
});
