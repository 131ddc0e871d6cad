/**
 * The icons of the palette's rows. A row that shows another entry after a keystroke would mount
 * a new icon component each time, which costs more than the rest of the row; instead each icon
 * is drawn once per set of props, off screen, and rows take a copy of its nodes.
 */
import { createApp, h, type Component, type Directive } from 'vue';

export interface PaletteIconRequest {
  icon: Component;
  props: Readonly<Record<string, unknown>>;
}

const drawn = new WeakMap<Component, Map<string, DocumentFragment>>();

function keyOf(props: Readonly<Record<string, unknown>>): string {
  return JSON.stringify(Object.entries(props).sort(([a], [b]) => (a < b ? -1 : 1)));
}

/** The nodes of the icon with the props, drawn on first use. */
export function paletteIconNodes({ icon, props }: PaletteIconRequest): DocumentFragment {
  let byProps = drawn.get(icon);
  if (!byProps) {
    byProps = new Map();
    drawn.set(icon, byProps);
  }
  const key = keyOf(props);
  let nodes = byProps.get(key);
  if (!nodes) {
    const host = document.createElement('div');
    const app = createApp({ render: () => h(icon, props) });
    app.mount(host);
    nodes = document.createDocumentFragment();
    for (const child of [...host.childNodes]) {
      if (child.nodeType !== Node.COMMENT_NODE) nodes.append(child.cloneNode(true));
    }
    app.unmount();
    byProps.set(key, nodes);
  }
  return nodes;
}

const shownKey = new WeakMap<HTMLElement, { icon: Component; key: string }>();

function show(element: HTMLElement, request: PaletteIconRequest) {
  const key = keyOf(request.props);
  const shown = shownKey.get(element);
  if (shown?.icon === request.icon && shown.key === key) return;
  element.replaceChildren(paletteIconNodes(request).cloneNode(true));
  shownKey.set(element, { icon: request.icon, key });
}

/** `v-palette-icon="{ icon, props }"`: the element's content becomes a copy of the drawn icon. */
export const vPaletteIcon: Directive<HTMLElement, PaletteIconRequest> = {
  mounted: (element, { value }) => show(element, value),
  updated: (element, { value }) => show(element, value),
};
