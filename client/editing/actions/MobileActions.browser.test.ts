import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { defineComponent, h, nextTick } from 'vue';
import { useI18n } from '@i18n';
import { useTriageMode } from '../composer/composerRegistry';
import { paintPage, resetPage } from '../testing/browserPage';
import MobileActions from './MobileActions.vue';

const { t } = useI18n();
const { active } = useTriageMode();

afterEach(() => {
  cleanup();
  resetPage();
  active.value = false;
  document.getElementById('mobile-topbar-actions')?.remove();
});

function mount(withSlot: boolean) {
  if (withSlot) {
    const slot = document.createElement('div');
    slot.id = 'mobile-topbar-actions';
    document.body.appendChild(slot);
  }
  render(
    defineComponent({
      setup: () => () =>
        h('main', { 'aria-label': 'Page' }, [
          h(MobileActions, null, { default: () => h('button', { type: 'button' }, 'Share') }),
        ]),
    }),
  );
}

const share = () => screen.queryByRole('button', { name: 'Share' });
const inTopBar = (element: Element | null) =>
  Boolean(element && document.getElementById('mobile-topbar-actions')?.contains(element));

describe('MobileActions', () => {
  it('moves the buttons into the top bar’s slot at 390 px', async () => {
    await paintPage('light', 390, 844);
    mount(true);
    await waitFor(() => expect(inTopBar(share())).toBe(true));
  });

  it.each([
    [1280, true],
    [390, false],
  ])('keeps them in place at %i px with slot %s', async (width, withSlot) => {
    await paintPage('light', width);
    mount(withSlot);
    await nextTick();
    await nextTick();
    expect(screen.getByRole('main').contains(share())).toBe(true);
  });

  it('shows Done only in selection mode on a phone-wide window, and Done ends the mode', async () => {
    await paintPage('light', 1280);
    mount(true);
    active.value = true;
    await nextTick();
    expect(screen.queryByRole('button', { name: t('triage.done') })).toBeNull();
    expect(share()).not.toBeNull();
    cleanup();
    document.getElementById('mobile-topbar-actions')?.remove();

    await paintPage('light', 390, 844);
    mount(true);
    const done = await screen.findByRole('button', { name: t('triage.done') });
    expect(inTopBar(done)).toBe(true);
    expect(share()).toBeNull();
    const box = done.getBoundingClientRect();
    expect([Math.round(box.width), Math.round(box.height)]).toEqual([40, 40]);
    await userEvent.click(done);
    expect(active.value).toBe(false);
    await waitFor(() => expect(share()).not.toBeNull());
  });
});
