import { describe, expect, it } from 'vitest';
import { ringPath } from './ringPath';

describe('ringPath', () => {
  it('draws a quarter pie from twelve o’clock ending at three o’clock', () => {
    const shape = ringPath(0.25);
    expect(shape.kind).toBe('pie');
    if (shape.kind !== 'pie') return;
    expect(shape.d.startsWith('M8 8 L8 3.5 A4.5 4.5 0 0 1 ')).toBe(true);
    expect(shape.d.endsWith('12.500 8.000 Z')).toBe(true);
    expect(shape.largeArc).toBe(false);
  });

  it('sets the large-arc flag past one half', () => {
    const shape = ringPath(0.75);
    expect(shape).toMatchObject({ kind: 'pie', largeArc: true });
    if (shape.kind === 'pie') expect(shape.d).toContain(' 0 1 1 3.500 8.000');
  });

  it.each([
    [1, false, 'disc'],
    [0, false, 'empty'],
    [0.4, true, 'check'],
    [0, true, 'check'],
    [-1, false, 'empty'],
    [2, false, 'disc'],
    [Number.NaN, false, 'empty'],
  ])('progress %s with done %s draws %s', (progress, done, kind) => {
    expect(ringPath(progress, done).kind).toBe(kind);
  });
});
