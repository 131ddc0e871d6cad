// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { largeTitleProgress, TITLE_OPACITY_PROPERTY } from './largeTitleProgress';

afterEach(() => {
  document.body.innerHTML = '';
});

function scroller(
  scrollTop: number,
  title?: { tag: string; bottom: number; height: number; marked?: boolean },
) {
  const element = document.createElement('div');
  Object.defineProperty(element, 'scrollTop', { value: scrollTop });
  if (title) {
    const heading = document.createElement(title.tag);
    if (title.marked) heading.setAttribute('data-mobile-large-title', '');
    heading.getBoundingClientRect = () =>
      DOMRect.fromRect({ x: 0, y: title.bottom - title.height, width: 300, height: title.height });
    element.appendChild(heading);
  }
  document.body.appendChild(element);
  return element;
}

const opacity = (element: HTMLElement) => element.style.getPropertyValue(TITLE_OPACITY_PROPERTY);

describe('largeTitleProgress', () => {
  it.each([
    [48, { collapsed: false, progress: 0 }],
    [49, { collapsed: true, progress: 1 }],
  ])('without a title follows the 48 px rule: scrollTop %i', (top, result) => {
    const element = scroller(top);
    expect(largeTitleProgress(element, () => 0)).toEqual(result);
    expect(opacity(element)).toBe('');
  });

  it.each([
    [10, '1', false],
    [60, '0', true],
  ])(
    'a title of zero height uses the scroll rule and sets the opacity: scrollTop %i',
    (top, value, collapsed) => {
      const element = scroller(top, { tag: 'h1', bottom: 0, height: 0 });
      expect(largeTitleProgress(element, () => 0).collapsed).toBe(collapsed);
      expect(opacity(element)).toBe(value);
    },
  );

  it.each([
    ['far below the bar', 200, 0, 0, false],
    ['halfway through the fade', 76, 0, 0.5, false],
    ['the safe area moves the bar down', 96, 20, 0.5, false],
    ['under the bar', 56, 0, 1, true],
  ])('%s', (_name, bottom, safeTop, progress, collapsed) => {
    const element = scroller(0, { tag: 'div', bottom, height: 34, marked: true });
    const result = largeTitleProgress(element, () => safeTop);
    expect(result.progress).toBeCloseTo(progress);
    expect(result.collapsed).toBe(collapsed);
    expect(Number(opacity(element))).toBeCloseTo(1 - progress);
  });

  it('prefers the marked title over the first h1', () => {
    const element = scroller(0, { tag: 'h1', bottom: 500, height: 30 });
    const marked = document.createElement('p');
    marked.setAttribute('data-mobile-large-title', '');
    marked.getBoundingClientRect = () => DOMRect.fromRect({ x: 0, y: 20, width: 100, height: 36 });
    element.appendChild(marked);
    expect(largeTitleProgress(element, () => 0).collapsed).toBe(true);
  });
});
