import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createToastQueue } from './toasts';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const texts = (queue: ReturnType<typeof createToastQueue>) => queue.toasts.map((toast) => toast.message);

describe('the toast queue', () => {
  it.each([
    ['a plain notice', undefined, undefined, 2_600],
    ['a message with an action', { label: 'Undo', run: () => {} }, undefined, 6_000],
    ['a given duration', undefined, 1_000, 1_000],
  ])('%s lasts %#', (_name, action, duration, lasts) => {
    const queue = createToastQueue();
    queue.showToast('m', action, duration);
    vi.advanceTimersByTime(lasts - 1);
    expect(texts(queue)).toEqual(['m']);
    vi.advanceTimersByTime(1);
    expect(texts(queue)).toEqual([]);
  });

  it.each([0, -5])('a duration of %i keeps the message until dismissed', (duration) => {
    const queue = createToastQueue();
    queue.showToast('stays', undefined, duration);
    vi.advanceTimersByTime(60_000);
    expect(texts(queue)).toEqual(['stays']);
    queue.dismiss(queue.toasts[0]!.id);
    expect(texts(queue)).toEqual([]);
  });

  it('choosing the action runs it once and dismisses; its timer later changes nothing', () => {
    const queue = createToastQueue();
    const run = vi.fn();
    queue.showToast('moved', { label: 'Undo', run });
    queue.showToast('other', undefined, 0);
    const id = queue.toasts[0]!.id;
    queue.choose(id);
    queue.choose(id);
    expect(run).toHaveBeenCalledTimes(1);
    expect(texts(queue)).toEqual(['other']);
    vi.advanceTimersByTime(6_000);
    expect(texts(queue)).toEqual(['other']);
  });

  it('an early close leaves the others and their timers', () => {
    const queue = createToastQueue();
    queue.showToast('a');
    queue.showToast('b');
    queue.showToast('c', { label: 'Undo', run: () => {} });
    queue.dismiss(queue.toasts[1]!.id);
    expect(texts(queue)).toEqual(['a', 'c']);
    vi.advanceTimersByTime(2_600);
    expect(texts(queue)).toEqual(['c']);
    vi.advanceTimersByTime(3_400);
    expect(texts(queue)).toEqual([]);
  });

  it('an action that throws keeps its message', () => {
    const queue = createToastQueue();
    queue.showToast('x', {
      label: 'Undo',
      run: () => {
        throw new Error('boom');
      },
    });
    expect(() => queue.choose(queue.toasts[0]!.id)).toThrow('boom');
    expect(texts(queue)).toEqual(['x']);
  });

  it('numbers messages from one counter, never reusing an id', () => {
    const queue = createToastQueue();
    queue.showToast('a');
    queue.dismiss(queue.toasts[0]!.id);
    queue.showToast('b');
    expect(queue.toasts[0]!.id).toBe(2);
  });
});
