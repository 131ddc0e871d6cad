import { afterEach, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { defineComponent, h } from 'vue';
import { cleanup, render, screen } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { setEngine } from '@core';
import { useTestEngines } from '@core/testing';
import { registerComposer } from '@editing';
import { useI18n } from '@i18n';
import { useOverlays } from '@shell';
import NewTaskButton from './NewTaskButton.vue';

const { t } = useI18n();
const engines = useTestEngines();
let releases: (() => void)[] = [];

afterEach(() => {
  cleanup();
  for (const release of releases) release();
  releases = [];
});

async function mount(width: number) {
  await page.viewport(width, 800);
  setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/someday', name: 'someday', component: { render: () => null } }],
  });
  await router.push('/someday');
  const Host = defineComponent({
    setup: () => () => h('div', [h('div', { class: 'row', tabindex: 0 }, 'Focused row'), h(NewTaskButton)]),
  });
  render(Host, { global: { plugins: [pinia, router] } });
}

const button = () => screen.queryByRole('button', { name: t('quickAdd.new') });

describe('the new task button', () => {
  it.each([
    [767, false],
    [768, true],
  ])('at %i px is shown: %s', async (width, shown) => {
    await mount(width);
    expect(button() !== null).toBe(shown);
  });

  it('opens the list composer first, keeping the focus on the row until it takes it', async () => {
    await mount(1280);
    let opened = 0;
    releases.push(registerComposer({ open: () => (opened += 1) > 0, isOpen: () => false }));
    const row = screen.getByText('Focused row');
    row.focus();
    await userEvent.click(button()!);
    expect(opened).toBe(1);
    expect(document.activeElement).toBe(row);
    expect(useOverlays().quickAddOpen).toBe(false);
  });

  it("opens Quick Add with the route's place when no composer can open", async () => {
    await mount(1280);
    releases.push(registerComposer({ open: () => false, isOpen: () => false }));
    await userEvent.click(button()!);
    expect(useOverlays().quickAddOpen).toBe(true);
    expect(useOverlays().quickAddContext).toEqual({ someday: true });
  });
});
