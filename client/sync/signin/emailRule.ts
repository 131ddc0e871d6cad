/**
 * The address rule of the sign-in form: a part without at-signs or white space, one at-sign, then
 * a domain without them that holds a dot with at least one character on each side.
 */
const ADDRESS_FORM = /^[^\s@]+@[^\s@]+\.[^\s@]+$/u;

export function isValidEmail(address: string): boolean {
  return ADDRESS_FORM.test(address);
}
