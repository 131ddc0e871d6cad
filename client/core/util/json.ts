/**
 * JSON helpers shared by every row writer. Rows can carry an own member
 * named "__proto__" (from sync or a backup); plain `target[name] = value`
 * would set the prototype instead and drop the member, so rows are built
 * with `setOwn` only.
 */

/** Compact JSON text: members in their stored order, no spaces; absent is null. */
export function compactJson(value: unknown): string {
  return JSON.stringify(value === undefined ? null : value) ?? 'null';
}

/**
 * A copy made through JSON text: absent members disappear and only JSON
 * values remain. JSON.parse defines "__proto__" as an own member, so the
 * copy keeps it without touching any prototype.
 */
export function deepCopy<T>(value: T): T {
  if (value === undefined) return value;
  return JSON.parse(JSON.stringify(value)) as T;
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function hasOwn(target: object, name: string): boolean {
  return Object.prototype.hasOwnProperty.call(target, name);
}

/**
 * Sets an own, enumerable data member, also for names like "__proto__". On a plain object any
 * other name is simply assigned: that makes the same member and keeps the object in the engine's
 * fast layout, which row copies and the store's serialiser depend on.
 */
export function setOwn<T extends object>(target: T, name: string, value: unknown): T {
  if (name !== '__proto__' && isPlainPrototype(target)) {
    (target as Record<string, unknown>)[name] = value;
  } else {
    Object.defineProperty(target, name, { value, enumerable: true, writable: true, configurable: true });
  }
  return target;
}

/** An object made as `{}` or without a prototype: no inherited setter can catch an assignment. */
function isPlainPrototype(target: object): boolean {
  const prototype: unknown = Object.getPrototypeOf(target);
  return prototype === Object.prototype || prototype === null;
}

/** A shallow copy of the own enumerable members, "__proto__" included. */
export function copyOwn<T extends object>(source: T): T {
  const copy = {} as T;
  for (const name of Object.keys(source)) setOwn(copy, name, (source as Record<string, unknown>)[name]);
  return copy;
}

/** `base` with every own member of `patch` laid over it; neither is changed. */
export function overlayOwn<T extends object>(base: T, patch: Partial<T> | Record<string, unknown>): T {
  const result = copyOwn(base);
  for (const name of Object.keys(patch)) setOwn(result, name, (patch as Record<string, unknown>)[name]);
  return result;
}

/** Member names that can reach an object's prototype when assigned. */
export const UNSAFE_MEMBER_NAMES: readonly string[] = Object.freeze([
  '__proto__',
  'constructor',
  'prototype',
]);

/** A shallow copy without the members named in UNSAFE_MEMBER_NAMES. */
export function withoutUnsafeMembers<T extends object>(row: T): T {
  const copy = {} as T;
  for (const name of Object.keys(row)) {
    if (!UNSAFE_MEMBER_NAMES.includes(name)) setOwn(copy, name, (row as Record<string, unknown>)[name]);
  }
  return copy;
}

/**
 * Structural equality of JSON values: a number never equals a text, null
 * equals only null, lists compare position by position, and maps compare by
 * member count and own members.
 */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return false;
  const aList = Array.isArray(a);
  if (aList !== Array.isArray(b)) return false;
  if (aList) {
    const left = a as unknown[];
    const right = b as unknown[];
    return left.length === right.length && left.every((element, index) => deepEqual(element, right[index]));
  }
  const leftNames = Object.keys(a);
  if (leftNames.length !== Object.keys(b).length) return false;
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  return leftNames.every((name) => hasOwn(right, name) && deepEqual(left[name], right[name]));
}
