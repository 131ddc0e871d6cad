// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerOnFirstUse } from './wakeOnUse';

afterEach(() => document.body.replaceChildren());

function row() {
  const element = document.createElement('div');
  const inner = document.createElement('button');
  element.append(inner);
  document.body.append(element);
  return { element, inner };
}

describe('a registration waiting for first use', () => {
  it.each(['pointerover', 'pointerdown', 'dragstart', 'dragenter'])(
    'runs once when %s reaches the element or something inside it',
    (type) => {
      const { element, inner } = row();
      const register = vi.fn();
      registerOnFirstUse(element, register);
      expect(register).not.toHaveBeenCalled();
      inner.dispatchEvent(new Event(type, { bubbles: true }));
      inner.dispatchEvent(new Event(type, { bubbles: true }));
      expect(register).toHaveBeenCalledTimes(1);
    },
  );

  it('runs before a listener on the element itself, and not for events elsewhere', () => {
    const { element } = row();
    const other = row();
    const calls: string[] = [];
    registerOnFirstUse(element, () => calls.push('registered'));
    element.addEventListener('dragenter', () => calls.push('element'));
    other.element.dispatchEvent(new Event('dragenter', { bubbles: true }));
    expect(calls).toEqual([]);
    element.dispatchEvent(new Event('dragenter', { bubbles: true }));
    expect(calls).toEqual(['registered', 'element']);
  });

  it('never runs once cancelled', () => {
    const { element } = row();
    const register = vi.fn();
    const cancel = registerOnFirstUse(element, register);
    cancel();
    element.dispatchEvent(new Event('pointerover', { bubbles: true }));
    expect(register).not.toHaveBeenCalled();
  });
});
