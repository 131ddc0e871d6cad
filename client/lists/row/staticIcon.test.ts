// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { h, render, type Component, type VNode } from 'vue';
import { PhCalendarBlank, PhFlag, PhMoon, PhNote } from '@phosphor-icons/vue';
import { staticIcon, type IconWeight } from './staticIcon';

function drawn(vnode: VNode): SVGSVGElement {
  const host = document.createElement('div');
  render(vnode, host);
  return host.querySelector('svg')!;
}

const shapesOf = (svg: SVGSVGElement) => [...svg.querySelectorAll('path')].map((path) => path.outerHTML);

describe('staticIcon', () => {
  it.each<[string, Component, number, IconWeight]>([
    ['a filled flag', PhFlag, 12, 'fill'],
    ['a regular note', PhNote, 13, 'regular'],
    ['a filled moon', PhMoon, 14, 'fill'],
    ['a calendar', PhCalendarBlank, 12, 'regular'],
  ])('draws %s with the shapes and box of its icon component', (_, icon, size, weight) => {
    const own = drawn(h(icon, { size, weight }));
    const plain = drawn(staticIcon(icon, size, weight));
    expect(shapesOf(plain).length).toBeGreaterThan(0);
    expect(shapesOf(plain)).toEqual(shapesOf(own));
    for (const attribute of ['viewBox', 'width', 'height', 'fill'])
      expect(plain.getAttribute(attribute)).toBe(own.getAttribute(attribute));
  });

  it('tells the weights apart and carries the attributes it is given', () => {
    const filled = drawn(
      staticIcon(PhFlag, 12, 'fill', { class: 'mark', role: 'img', 'aria-label': 'Flag' }),
    );
    expect(shapesOf(filled)).not.toEqual(shapesOf(drawn(staticIcon(PhFlag, 12))));
    expect(filled.getAttribute('class')).toBe('mark');
    expect(filled.getAttribute('role')).toBe('img');
    expect(filled.getAttribute('aria-label')).toBe('Flag');
  });

  it('is copied, not moved, where one node is drawn in many places', () => {
    const flag = staticIcon(PhFlag, 12, 'fill');
    const host = document.createElement('div');
    render(h('div', [h(flag, { class: 'a' }), h(flag, { class: 'b' })]), host);
    const svgs = [...host.querySelectorAll('svg')];
    expect(svgs.map((svg) => svg.getAttribute('class'))).toEqual(['a', 'b']);
    expect(shapesOf(svgs[0]!)).toEqual(shapesOf(svgs[1]!));
  });

  it('keeps nothing of the places it was drawn in', () => {
    const flag = staticIcon(PhFlag, 12, 'fill');
    const host = document.createElement('div');
    render(h('div', [h(flag), h(flag)]), host);
    render(null, host);
    const shapes = Array.isArray(flag.children) ? (flag.children as VNode[]) : [];
    expect([flag.el, ...shapes.map((shape) => shape.el)].filter(Boolean)).toEqual([]);
  });
});
