import { describe, expect, it } from 'vitest';
import { useItemsStore } from '@core';
import { makeItem, useStoreEngines } from '@core/testing';
import { toastShownWriteFailures } from './shownWriteFailures';
import { useToast } from './toasts';

const installed = useStoreEngines();

describe('failed writes shown ahead', () => {
  it('are told through the toast queue once their rows are back', async () => {
    const engine = installed();
    await engine.ctx.items.put(makeItem('a', { title: 'first' }));
    const items = useItemsStore();
    await items.reload();
    const stop = toastShownWriteFailures(engine, () => 'Could not save.');
    const { toasts, dismiss } = useToast();
    engine.ctx.actionLog.append = () => Promise.reject(new Error('the disk is full'));
    await expect(items.update('a', { title: 'lost' })).rejects.toThrow('the disk is full');
    expect(toasts.map((toast) => toast.message)).toEqual(['Could not save.']);
    expect(items.byId.get('a')?.title).toBe('first');
    stop();
    await expect(items.update('a', { title: 'lost again' })).rejects.toThrow('the disk is full');
    expect(toasts).toHaveLength(1);
    for (const toast of [...toasts]) dismiss(toast.id);
  });
});
