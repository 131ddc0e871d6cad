import { describe, expect, it } from 'vitest';
import { createEngine } from '../createEngine';
import { getEngine, setEngine } from './engine';

describe('the installed engine', () => {
  it('is missing until setEngine, and the last one set wins', () => {
    expect(() => getEngine()).toThrow(
      'No AppEngine installed. Call setEngine(createEngine()) during app bootstrap.',
    );
    const a = createEngine({ locks: null });
    const b = createEngine({ locks: null });
    expect(setEngine(a)).toBe(a);
    expect(setEngine(b)).toBe(b);
    expect(getEngine()).toBe(b);
    a.ctx.db.close();
    b.ctx.db.close();
  });
});
