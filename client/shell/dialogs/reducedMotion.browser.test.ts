import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { commands } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { defineComponent, h, nextTick } from 'vue';
import { ActionSheet, AppMenu, BaseModal, MenuItem } from '@ui';
import ToastHost from '../toast/ToastHost.vue';
import { showToast, useToast } from '../toast/toasts';
import { paintPage } from '../testing/paintedPage';

paintPage();

const real = { global: { stubs: { transition: false, 'transition-group': false } } };

beforeAll(() => commands.emulateReducedMotion(true));
afterAll(async () => {
  cleanup();
  const { toasts, dismiss } = useToast();
  [...toasts].forEach((toast) => dismiss(toast.id));
  await commands.emulateReducedMotion(false);
});

/** Fully shown: opaque, at its full scale, with no animation or transition left running. */
function expectShownAtOnce(element: Element) {
  const running = element
    .getAnimations({ subtree: true })
    .filter((animation) => animation.playState === 'running');
  const slow = running.filter((animation) => Number(animation.effect?.getComputedTiming().duration ?? 0) > 1);
  expect(slow).toEqual([]);
  expect(getComputedStyle(element).opacity).toBe('1');
}

describe('with reduced motion', () => {
  it('a dialog, a sheet, a menu and a toast are fully shown at once', async () => {
    render(
      defineComponent({
        setup: () => () => [
          h(BaseModal, { open: true, title: 'Dialog' }),
          h(ActionSheet, { open: true, nodes: [{ id: 'a', label: 'One' }], title: 'Sheet' }),
          h(
            AppMenu,
            { open: true },
            {
              trigger: () => h('button', { type: 'button' }, 'More'),
              default: () => h(MenuItem, null, () => 'Entry'),
            },
          ),
          h(ToastHost),
        ],
      }),
      real,
    );
    showToast('Saved');
    await nextTick();
    // Vue's transitions take their start classes off on the second frame after insertion.
    for (let frame = 0; frame < 2; frame += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
    // Several modal layers are open at once and hide each other from assistive technology, so
    // these are found by their surfaces rather than their roles.
    await screen.findByText('Entry');
    for (const selector of ['.base-modal', '.action-sheet', '[role="menu"]', '[role="status"]']) {
      expectShownAtOnce(document.querySelector(selector)!);
    }
  });
});
