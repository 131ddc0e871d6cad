// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { isTypingTarget } from './isTypingTarget';
import { keyMatches } from './keyMatches';

describe('keyMatches', () => {
  it.each([
    ['a Russian layout by physical key', { key: 'л', code: 'KeyK' }, 'k', true],
    ['an upper-case name', { key: 'K', code: 'KeyK' }, 'K', true],
    ['a letter moved by the layout, by character', { key: 'z', code: 'KeyY' }, 'z', true],
    ['another letter', { key: 'j', code: 'KeyJ' }, 'k', false],
    ['a digit by code', { key: '!', code: 'Digit1' }, '1', true],
    ['a digit by character', { key: '1', code: 'Numpad1' }, '1', true],
    ['a symbol by character only', { key: '?', code: 'Slash' }, '?', true],
    ['a symbol that differs', { key: '/', code: 'Slash' }, '?', false],
  ])('%s', (_name, event, key, expected) => {
    expect(keyMatches(event, key)).toBe(expected);
  });
});

describe('isTypingTarget', () => {
  document.body.innerHTML = `
    <input id="field"><textarea id="area"></textarea>
    <div contenteditable="true"><p><span id="nested">x</span></p></div>
    <div contenteditable="false"><span id="off">x</span></div>
    <button id="button">b</button>`;
  it.each([
    ['field', true],
    ['area', true],
    ['nested', true],
    ['off', false],
    ['button', false],
  ])('#%s', (id, expected) => {
    expect(isTypingTarget(document.getElementById(id))).toBe(expected);
  });
  it.each([[null], [undefined], ['input'], [window]])('a non-element %s', (value) => {
    expect(isTypingTarget(value)).toBe(false);
  });
});
