/**
 * Icons drawn as plain SVG elements instead of icon components. A list of thousands of rows would
 * otherwise set up an icon component, with its injections and computeds, for every flag and chip
 * it shows. Each icon's shapes are read once from its component, then drawn as plain elements.
 *
 * The shapes go in as the element's markup, not as child nodes: the one node of an icon is copied
 * for every place it shows, and a copy shares its children's array with the node, into which each
 * mount writes what it drew. That array would keep the last row drawn, and with it the whole list
 * it was in, after the list is gone.
 */
import { h, render, type Component, type VNode } from 'vue';
import {
  PhCalendarBlank,
  PhFlag,
  PhHourglass,
  PhListChecks,
  PhMoon,
  PhNote,
  PhStar,
} from '@phosphor-icons/vue';

export type IconWeight = 'regular' | 'bold' | 'fill' | 'duotone';

const drawings = new Map<Component, Map<IconWeight, string>>();

const escapeAttribute = (value: string) =>
  value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

/** The markup of the icon's shapes, read from its component once. */
function drawingOf(icon: Component, weight: IconWeight): string {
  let byWeight = drawings.get(icon);
  if (!byWeight) {
    byWeight = new Map();
    drawings.set(icon, byWeight);
  }
  let drawing = byWeight.get(weight);
  if (drawing === undefined) {
    const host = document.createElement('div');
    render(h(icon, { weight }), host);
    drawing = [...host.querySelectorAll('svg > g > *')]
      .map((shape) => {
        const attributes = [...shape.attributes].map(
          (attribute) => ` ${attribute.name}="${escapeAttribute(attribute.value)}"`,
        );
        return `<${shape.localName}${attributes.join('')}></${shape.localName}>`;
      })
      .join('');
    render(null, host);
    byWeight.set(weight, drawing);
  }
  return drawing;
}

/**
 * The icon as an `<svg>` of `size` px in the text colour; `attrs` go onto the element. Drawn through
 * `<component :is>`, which copies the node for each place it shows.
 */
export function staticIcon(
  icon: Component,
  size: number,
  weight: IconWeight = 'regular',
  attrs: Record<string, unknown> = {},
): VNode {
  return h('svg', {
    xmlns: 'http://www.w3.org/2000/svg',
    viewBox: '0 0 256 256',
    width: size,
    height: size,
    fill: 'currentColor',
    ...attrs,
    innerHTML: drawingOf(icon, weight),
  });
}

function drawRowIcons() {
  return {
    star: staticIcon(PhStar, 14, 'fill'),
    moon: staticIcon(PhMoon, 14, 'fill'),
    narrowNote: staticIcon(PhNote, 13),
    narrowFlag: staticIcon(PhFlag, 13, 'fill'),
    hourglass: staticIcon(PhHourglass, 12),
    note: staticIcon(PhNote, 12),
    subtasks: staticIcon(PhListChecks, 12),
    flag: staticIcon(PhFlag, 12, 'fill'),
    evening: staticIcon(PhMoon, 12, 'fill'),
    calendar: staticIcon(PhCalendarBlank, 12),
  };
}

let rowIconSet: ReturnType<typeof drawRowIcons> | null = null;

/** The icons of an item row, made once for every row. */
export function rowIcons(): ReturnType<typeof drawRowIcons> {
  rowIconSet ??= drawRowIcons();
  return rowIconSet;
}
