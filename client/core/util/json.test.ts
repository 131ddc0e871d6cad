import { describe, expect, it } from 'vitest';
import { compactJson, copyOwn, deepCopy, deepEqual, overlayOwn, setOwn, withoutUnsafeMembers } from './json';

const withProtoMember = (): Record<string, unknown> => JSON.parse('{"id":"a","__proto__":{"polluted":true}}');

describe('deepEqual', () => {
  it.each([
    ['identical scalars', 1, 1, true],
    ['a number and its text', 1, '1', false],
    ['null and null', null, null, true],
    ['null and an empty map', null, {}, false],
    ['null and absent', null, undefined, false],
    ['a list and a map', [], {}, false],
    ['equal lists', [1, [2, { a: 3 }]], [1, [2, { a: 3 }]], true],
    ['lists of different length', [1, 2], [1, 2, 3], false],
    ['lists in other order', [1, 2], [2, 1], false],
    ['maps in other member order', { a: 1, b: [2] }, { b: [2], a: 1 }, true],
    ['maps with another member', { a: 1 }, { b: 1 }, false],
    ['maps of different size', { a: 1 }, { a: 1, b: 2 }, false],
    ['a member null against absent', { a: null }, { b: null }, false],
    ['NaN is not itself', Number.NaN, Number.NaN, false],
  ])('%s', (_name, a, b, expected) => {
    expect(deepEqual(a, b)).toBe(expected);
    expect(deepEqual(b, a)).toBe(expected);
  });

  it('compares own "__proto__" members as data', () => {
    const a = withProtoMember();
    const b = withProtoMember();
    expect(deepEqual(a, b)).toBe(true);
    expect(deepEqual(a, { id: 'a' })).toBe(false);
  });
});

describe('copies', () => {
  it('deepCopy drops absent members and keeps JSON values only', () => {
    expect(deepCopy({ a: undefined, b: null, c: [1, undefined], d: { e: undefined } })).toEqual({
      b: null,
      c: [1, null],
      d: {},
    });
    expect(deepCopy(undefined)).toBeUndefined();
  });

  it('compactJson writes members in stored order without spaces, absent as null', () => {
    expect(compactJson({ b: 1, a: [true, 'x'] })).toBe('{"b":1,"a":[true,"x"]}');
    expect(compactJson(undefined)).toBe('null');
  });

  it('keeps an own "__proto__" member through every copy without touching a prototype', () => {
    const row = withProtoMember();
    for (const copy of [
      deepCopy(row),
      copyOwn(row),
      overlayOwn({ id: 'b' }, row),
      setOwn({}, '__proto__', row['__proto__']),
    ]) {
      expect(Object.getPrototypeOf(copy)).toBe(Object.prototype);
      expect(Object.getOwnPropertyDescriptor(copy, '__proto__')?.value).toEqual({ polluted: true });
      expect((copy as { polluted?: unknown }).polluted).toBeUndefined();
    }
    expect(({} as { polluted?: unknown }).polluted).toBeUndefined();
  });

  it('overlayOwn lays the patch over the base without changing either', () => {
    const base = { a: 1, b: 2 };
    const patch = { b: 3, c: 4 };
    expect(overlayOwn(base, patch)).toEqual({ a: 1, b: 3, c: 4 });
    expect(base).toEqual({ a: 1, b: 2 });
  });

  it('withoutUnsafeMembers strips prototype-reaching member names', () => {
    const row = JSON.parse('{"id":"a","__proto__":{},"constructor":1,"prototype":2,"title":"t"}');
    expect(Object.keys(withoutUnsafeMembers(row))).toEqual(['id', 'title']);
  });
});
