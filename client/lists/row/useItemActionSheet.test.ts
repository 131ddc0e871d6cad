import { describe, expect, it } from 'vitest';
import { makeItem } from '@core/testing';
import { useItemActionSheet } from './useItemActionSheet';

describe('useItemActionSheet', () => {
  it('is one state for every caller, and closing keeps the item for the closing animation', () => {
    const first = useItemActionSheet();
    const second = useItemActionSheet();
    const item = makeItem('i-1', { title: 'Call Anna' });
    first.open(item);
    expect(second.isOpen.value).toBe(true);
    expect(second.item.value).toEqual(item);
    second.close();
    expect(first.isOpen.value).toBe(false);
    expect(first.item.value?.id).toBe('i-1');
    first.open(makeItem('i-2'));
    expect(second.item.value?.id).toBe('i-2');
  });
});
