// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, shallowRef } from 'vue';
import { render } from '@testing-library/vue';
import { useElementRegistration } from '@lists';
import { useSidebarDropTarget } from './useSidebarDropTarget';

afterEach(() => {
  document.body.innerHTML = '';
});

/** A component whose target element is drawn only while `shown` holds, under the given key. */
function host(use: (element: ReturnType<typeof shallowRef<HTMLElement | null>>) => void) {
  const shown = shallowRef(false);
  const key = shallowRef('first');
  const Host = defineComponent(() => {
    const element = shallowRef<HTMLElement | null>(null);
    use(element);
    return () =>
      h('div', shown.value ? [h('div', { ref: element, key: key.value, 'data-testid': 'target' })] : []);
  });
  const view = render(Host);
  return { view, shown, key };
}

describe('useElementRegistration', () => {
  it('registers an element drawn after mounting, moves to its replacement and lets go at the end', async () => {
    const undo = vi.fn();
    const register = vi.fn((_element: HTMLElement) => undo);
    const { view, shown, key } = host((element) => useElementRegistration(element, register));
    await nextTick();
    expect(register).not.toHaveBeenCalled();

    shown.value = true;
    await nextTick();
    expect(register).toHaveBeenCalledTimes(1);
    const first = register.mock.calls[0]![0];
    expect(first.isConnected).toBe(true);

    key.value = 'second';
    await nextTick();
    expect(undo).toHaveBeenCalledTimes(1);
    expect(register).toHaveBeenCalledTimes(2);
    expect(register.mock.calls[1]![0]).not.toBe(first);

    shown.value = false;
    await nextTick();
    expect(undo).toHaveBeenCalledTimes(2);
    shown.value = true;
    await nextTick();
    view.unmount();
    expect(undo).toHaveBeenCalledTimes(3);
    expect(register).toHaveBeenCalledTimes(3);
  });
});

describe('useSidebarDropTarget', () => {
  it('takes drops on a row that appears after the sidebar mounted', async () => {
    const { view, shown } = host((element) =>
      useSidebarDropTarget(element, { canDrop: () => true, onDrop: () => {} }),
    );
    shown.value = true;
    await nextTick();
    expect(view.getByTestId('target').getAttribute('data-drop-target-for-element')).toBe('true');
  });
});
