import { afterEach, describe, expect, it, vi } from 'vitest';
import { useRowHighlight } from './useRowHighlight';

afterEach(() => vi.useRealTimers());

describe('useRowHighlight', () => {
  it('gives a second flash the highlight at once and keeps it 2,000 ms from its own start', () => {
    vi.useFakeTimers();
    const { highlightedId, flash } = useRowHighlight();
    flash('a');
    vi.advanceTimersByTime(500);
    flash('b');
    expect(highlightedId.value).toBe('b');
    vi.advanceTimersByTime(1_999);
    expect(highlightedId.value).toBe('b');
    vi.advanceTimersByTime(1);
    expect(highlightedId.value).toBeNull();
  });

  it('honours a custom duration', () => {
    vi.useFakeTimers();
    const { highlightedId, flash } = useRowHighlight();
    flash('c', 300);
    vi.advanceTimersByTime(299);
    expect(highlightedId.value).toBe('c');
    vi.advanceTimersByTime(1);
    expect(highlightedId.value).toBeNull();
  });
});
