import { describe, expect, it } from 'vitest';
import { withNamedLock } from './locks';

describe('withNamedLock on Web Locks', () => {
  it('uses the platform lock manager, serialising one name and running different names side by side', async () => {
    expect(navigator.locks).toBeDefined();
    const order: string[] = [];
    let heldByFirst: string[] = [];
    let releaseFirst!: () => void;
    const gate = new Promise<void>((resolve) => {
      releaseFirst = resolve;
    });
    const first = withNamedLock('corvane-write:one', async () => {
      order.push('first start');
      const state = await navigator.locks.query();
      heldByFirst = (state.held ?? []).flatMap((lock) => (lock.name ? [lock.name] : []));
      await gate;
      order.push('first done');
    });
    const second = withNamedLock('corvane-write:one', () => order.push('second'));
    await withNamedLock('corvane-write:two', () => order.push('other'));
    releaseFirst();
    await Promise.all([first, second]);
    expect(order).toEqual(['first start', 'other', 'first done', 'second']);
    expect(heldByFirst).toContain('corvane-write:one');
  });
});
