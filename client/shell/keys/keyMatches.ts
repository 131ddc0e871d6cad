/**
 * Matches a one-character key name by the physical key first, so letter shortcuts work on any
 * keyboard layout (Ctrl+K on a Russian layout sends "л" with the code "KeyK"), then by the character,
 * for layouts that put the letter elsewhere.
 */
export function keyMatches(event: Pick<KeyboardEvent, 'key' | 'code'>, key: string): boolean {
  const name = key.toLowerCase();
  const expectedCode = /^[a-z]$/.test(name)
    ? `Key${name.toUpperCase()}`
    : /^[0-9]$/.test(name)
      ? `Digit${name}`
      : null;
  if (expectedCode !== null && event.code === expectedCode) return true;
  return typeof event.key === 'string' && event.key.toLowerCase() === name;
}
