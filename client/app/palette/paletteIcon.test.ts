// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick, ref, withDirectives } from 'vue';
import { render } from '@testing-library/vue';
import { paletteIconNodes, vPaletteIcon, type PaletteIconRequest } from './paletteIcon';

function countingIcon(name: string) {
  const state = { renders: 0 };
  const icon = defineComponent({
    props: { size: { type: Number, default: 16 }, tone: { type: String, default: 'plain' } },
    setup(props) {
      return () => {
        state.renders += 1;
        return h('svg', { 'data-icon': name, width: props.size, 'data-tone': props.tone });
      };
    },
  });
  return { icon, state };
}

describe('palette icons', () => {
  it('draws each icon once per set of props, whatever their order, and hands out copies', () => {
    const { icon, state } = countingIcon('a');
    const first = paletteIconNodes({ icon, props: { size: 15, tone: 'x' } });
    const again = paletteIconNodes({ icon, props: { tone: 'x', size: 15 } });
    expect(again).toBe(first);
    expect(state.renders).toBe(1);
    paletteIconNodes({ icon, props: { size: 20, tone: 'x' } });
    expect(state.renders).toBe(2);
    const svg = first.firstElementChild!;
    expect(svg.getAttribute('width')).toBe('15');
    expect(svg.getAttribute('data-tone')).toBe('x');
  });

  it('a row element shows its icon, follows a change of icon or props, and keeps its nodes otherwise', async () => {
    const a = countingIcon('a');
    const b = countingIcon('b');
    const request = ref<PaletteIconRequest>({ icon: a.icon, props: { size: 15 } });
    const tick = ref(0);
    const view = render(
      defineComponent({
        render: () => {
          void tick.value;
          return withDirectives(h('span', { 'data-testid': 'slot' }), [[vPaletteIcon, request.value]]);
        },
      }),
    );
    const slot = () => view.getByTestId('slot');
    expect(slot().querySelector('svg')!.getAttribute('data-icon')).toBe('a');
    const shown = slot().firstElementChild;
    tick.value += 1;
    request.value = { icon: a.icon, props: { size: 15 } };
    await nextTick();
    expect(slot().firstElementChild).toBe(shown);
    request.value = { icon: b.icon, props: { size: 15 } };
    await nextTick();
    expect(slot().querySelectorAll('svg')).toHaveLength(1);
    expect(slot().querySelector('svg')!.getAttribute('data-icon')).toBe('b');
    request.value = { icon: b.icon, props: { size: 22 } };
    await nextTick();
    expect(slot().querySelector('svg')!.getAttribute('width')).toBe('22');
    view.unmount();
  });
});
