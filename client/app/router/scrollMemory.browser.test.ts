import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/vue';
import { defineComponent, h, nextTick, onMounted, ref } from 'vue';
import { RouterView, type Router } from 'vue-router';
import { createAppRouter } from './createAppRouter';
import { RESTORE_WINDOW_MS, useScrollMemory } from './scrollMemory';
import '../../shell/testing/paintedPage';

// A long list whose rows arrive well after the screen mounts, as a slow store would deliver them,
// yet early enough in the restore window that a busy machine still delivers them inside it.
const ROWS_LATE_MS = RESTORE_WINDOW_MS / 4;
const LateList = defineComponent({
  setup() {
    const rows = ref(0);
    onMounted(() => setTimeout(() => (rows.value = 200), ROWS_LATE_MS));
    return () =>
      h(
        'div',
        { 'data-scroll-root': '', style: 'height: 300px; overflow: auto' },
        Array.from({ length: rows.value }, (_, index) =>
          h('div', { key: index, style: 'height: 40px' }, `Row ${index}`),
        ),
      );
  },
});

const ShortScreen = defineComponent({
  render: () => h('div', { 'data-scroll-root': '', style: 'height: 300px' }),
});

// A list whose rows are there at once; the tag screen keeps its instance between tags.
const ReadyList = defineComponent({
  render: () =>
    h(
      'div',
      { 'data-scroll-root': '', style: 'height: 300px; overflow: auto' },
      Array.from({ length: 200 }, (_, index) =>
        h('div', { key: index, style: 'height: 40px' }, `Row ${index}`),
      ),
    ),
});

let router: Router;

function mountApp() {
  router = createAppRouter({
    memoryHistory: true,
    screens: { InboxScreen: LateList, UpcomingScreen: ShortScreen, TagScreen: ReadyList },
    hooks: { openQuickAdd: vi.fn() },
  });
  useScrollMemory(router);
  render(defineComponent({ render: () => h(RouterView) }), { global: { plugins: [router] } });
}

const root = () => document.querySelector<HTMLElement>('[data-scroll-root]')!;
const rowsShown = () => root().childElementCount > 0;
// The restore of the location just shown has run its first step.
const settled = () => nextTick().then(() => new Promise((resolve) => requestAnimationFrame(resolve)));

afterEach(cleanup);

async function scrolledInbox(offset: number) {
  await router.push('/inbox');
  await vi.waitFor(() => expect(rowsShown()).toBe(true));
  root().scrollTop = offset;
  await router.push('/upcoming');
}

describe('the scroll memory', () => {
  it('restores the offset of a location left earlier, even when its rows arrive after the first restore step', async () => {
    mountApp();
    await scrolledInbox(1200);
    await router.push('/inbox');
    expect(rowsShown()).toBe(false);
    await vi.waitFor(() => expect(root().scrollTop).toBe(1200), { timeout: 2_000 });
  });

  it('a wheel turn stops the restore', async () => {
    mountApp();
    await scrolledInbox(1200);
    await router.push('/inbox');
    await nextTick();
    window.dispatchEvent(new WheelEvent('wheel', { deltaY: 10 }));
    await vi.waitFor(() => expect(rowsShown()).toBe(true));
    // A restore still running would set the offset on the next frame.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    expect(root().scrollTop).toBe(0);
  });

  it('a location never left opens at the top, also when the screen instance is kept', async () => {
    mountApp();
    await router.push('/tag/a');
    await settled();
    root().scrollTop = 500;
    await router.push('/tag/b');
    await vi.waitFor(() => expect(root().scrollTop).toBe(0));
  });

  it('revisiting the location shown restores its stored offset without storing first', async () => {
    mountApp();
    await router.push('/tag/a');
    await settled();
    root().scrollTop = 500;
    await router.push('/tag/b');
    await router.push('/tag/a');
    await vi.waitFor(() => expect(root().scrollTop).toBe(500));
    await settled();
    root().scrollTop = 200;
    await router.push('/tag/a');
    await vi.waitFor(() => expect(root().scrollTop).toBe(500));
  });
});
