// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createPendingSave, flushWhenLeaving, NOTE_SAVE_MS, overflowsSixLines } from './pendingSave';

afterEach(() => vi.useRealTimers());

describe('the pending note save', () => {
  it('writes the last value once the typing has paused, and only once', () => {
    vi.useFakeTimers();
    const write = vi.fn();
    const saver = createPendingSave(write, NOTE_SAVE_MS);
    saver.change('p', 'a');
    vi.advanceTimersByTime(NOTE_SAVE_MS - 1);
    saver.change('p', 'ab');
    vi.advanceTimersByTime(NOTE_SAVE_MS - 1);
    expect(write).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(write).toHaveBeenCalledExactlyOnceWith('p', 'ab');
    saver.flush();
    expect(write).toHaveBeenCalledOnce();
  });

  it('a flush inside the wait writes at once for the project that was typed in', () => {
    vi.useFakeTimers();
    const write = vi.fn();
    const saver = createPendingSave(write, NOTE_SAVE_MS);
    saver.change('p', 'text');
    saver.flush();
    expect(write).toHaveBeenCalledExactlyOnceWith('p', 'text');
    vi.advanceTimersByTime(NOTE_SAVE_MS);
    expect(write).toHaveBeenCalledOnce();
  });

  it.each([
    ['pagehide', () => window.dispatchEvent(new Event('pagehide'))],
    [
      'hidden visibility',
      () => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      },
    ],
  ])('flushes on %s, and no longer once released', (_name, leave) => {
    const flush = vi.fn();
    const release = flushWhenLeaving(flush);
    leave();
    expect(flush).toHaveBeenCalledOnce();
    release();
    leave();
    expect(flush).toHaveBeenCalledOnce();
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
  });

  it('a visible page does not flush', () => {
    const flush = vi.fn();
    const release = flushWhenLeaving(flush);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(flush).not.toHaveBeenCalled();
    release();
  });

  it.each([
    [200, 20, true],
    [120, 20, false],
    [121, Number.NaN, true],
    [119, 0, false],
  ])('content %d px high at %d px a line overflows: %s', (height, line, overflows) => {
    expect(overflowsSixLines(height, line)).toBe(overflows);
  });
});
