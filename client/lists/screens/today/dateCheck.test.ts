import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DATE_CHECK_MS, startDateCheck } from './dateCheck';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 2, 12, 23, 59, 40));
});
afterEach(() => vi.useRealTimers());

function started(reload = vi.fn(() => Promise.resolve())) {
  const target = new EventTarget();
  const refreshTime = vi.fn();
  const stop = startDateCheck({ refreshTime, reload, target });
  return { target, refreshTime, reload, stop };
}

describe('startDateCheck', () => {
  it('takes a new now every 30 s and on focus, and reloads only when the day changed', async () => {
    const { target, refreshTime, reload } = started();
    await vi.advanceTimersByTimeAsync(DATE_CHECK_MS - 1);
    expect(refreshTime).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    // 00:00:10 of the next day.
    expect(refreshTime).toHaveBeenCalledTimes(1);
    expect(reload).toHaveBeenCalledTimes(1);
    target.dispatchEvent(new Event('focus'));
    expect(refreshTime).toHaveBeenCalledTimes(2);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('ignores a failed reload and keeps checking', async () => {
    const reload = vi.fn(() => Promise.reject(new Error('closed')));
    const { refreshTime } = started(reload);
    await vi.advanceTimersByTimeAsync(2 * DATE_CHECK_MS);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(refreshTime).toHaveBeenCalledTimes(2);
  });

  it('does nothing after it is stopped', async () => {
    const { target, refreshTime, reload, stop } = started();
    stop();
    target.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(3 * DATE_CHECK_MS);
    expect(refreshTime).not.toHaveBeenCalled();
    expect(reload).not.toHaveBeenCalled();
  });
});
