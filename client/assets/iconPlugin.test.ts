// @vitest-environment happy-dom
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import * as vue from 'vue';
import { describe, expect, it } from 'vitest';
import { freshGroupChildren } from './iconPlugin';

const iconsDir = join(dirname(createRequire(import.meta.url).resolve('@phosphor-icons/vue')), 'icons');
const iconFiles = readdirSync(iconsDir).filter((name) => name.endsWith('.vue.mjs'));
const WEIGHTS = ['thin', 'light', 'regular', 'bold', 'fill', 'duotone'] as const;

/**
 * Runs an icon module's code over Vue, recording for each group a render builds how many of the
 * shapes it was handed still hold an element an earlier mount drew.
 */
function loadIcon(code: string) {
  const drawnShapesHanded: number[] = [];
  const spied = {
    ...vue,
    createElementBlock(type: string, props: unknown, children: unknown, ...rest: unknown[]) {
      if (type === 'g') drawnShapesHanded.push((children as vue.VNode[]).filter((shape) => shape.el).length);
      return (vue.createElementBlock as (...args: unknown[]) => vue.VNode)(type, props, children, ...rest);
    },
  };
  const body = code
    .replace(/^import \{([^}]*)\} from "vue";/m, (_, names: string) => {
      const bindings = names.split(',').map((name) => name.trim().replace(/\s+as\s+/, ': '));
      return `const { ${bindings.join(', ')} } = __vue;`;
    })
    .replace(/export \{\s*(\w+) as default\s*\};?\s*$/, 'return $1;');
  const component = new Function('__vue', body)(spied) as vue.Component;
  return { component, drawnShapesHanded };
}

describe('freshGroupChildren', () => {
  it('gives every weight of every icon of the package a fresh array of shapes', () => {
    expect(iconFiles.length).toBeGreaterThan(1000);
    for (const name of iconFiles) {
      const { code, groups } = freshGroupChildren(readFileSync(join(iconsDir, name), 'utf8'));
      expect({ name, groups }).toEqual({ name, groups: WEIGHTS.length });
      expect(code).not.toMatch(/\("g", [\w$]+, [\w$]+\)/);
    }
  });

  it.each([
    ['as built keeps', true],
    ['as published does not keep', false],
  ])('an icon %s clear of the elements it drew before', (_, built) => {
    const source = readFileSync(join(iconsDir, 'PhTray.vue.mjs'), 'utf8');
    const { component, drawnShapesHanded } = loadIcon(built ? freshGroupChildren(source).code : source);
    for (const weight of WEIGHTS) {
      for (let round = 0; round < 2; round++) {
        const host = document.createElement('div');
        const app = vue.createApp(component, { weight });
        app.mount(host);
        expect(host.querySelector('path')).not.toBeNull();
        app.unmount();
      }
    }
    expect(drawnShapesHanded).toHaveLength(WEIGHTS.length * 2);
    // A shape handed to a later render with its element is what kept the element, and the page
    // around it, alive.
    const stale = drawnShapesHanded.filter((count) => count > 0).length;
    expect(stale).toBe(built ? 0 : WEIGHTS.length);
  });
});
