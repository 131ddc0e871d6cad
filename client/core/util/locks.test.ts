import { describe, expect, it } from 'vitest';
import { createFakeLocks } from '../testing/fakeLocks';
import { withNamedLock } from './locks';

function deferred(): { promise: Promise<void>; resolve: () => void } {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

describe.each([
  ['the in-process mutex', () => null],
  ['a lock manager', () => createFakeLocks()],
])('withNamedLock with %s', (_name, makeLocks) => {
  it('runs jobs of one name one at a time in call order and passes results and errors through', async () => {
    const locks = makeLocks();
    const order: string[] = [];
    const gate = deferred();
    const first = withNamedLock(
      'corvane-write:a',
      async () => {
        order.push('first start');
        await gate.promise;
        order.push('first end');
        throw new Error('first failed');
      },
      locks,
    );
    const second = withNamedLock('corvane-write:a', () => (order.push('second'), 2), locks);
    const other = withNamedLock('corvane-write:b', () => (order.push('other'), 3), locks);
    await expect(other).resolves.toBe(3);
    gate.resolve();
    await expect(first).rejects.toThrow('first failed');
    await expect(second).resolves.toBe(2);
    expect(order).toEqual(['first start', 'other', 'first end', 'second']);
  });
});

describe('fake lock manager', () => {
  it('records requested names in order', async () => {
    const locks = createFakeLocks();
    await Promise.all([withNamedLock('x', () => 1, locks), withNamedLock('y', () => 2, locks)]);
    expect(locks.requestedNames()).toEqual(['x', 'y']);
    expect(locks.held('x')).toBe(0);
  });
});
