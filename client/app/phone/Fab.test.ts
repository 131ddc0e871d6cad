// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { useProjectsStore } from '@core';
import { makeProject, useStoreEngines } from '@core/testing';
import { countMountedComposer, registerComposer, useTriageMode } from '@editing';
import { useI18n } from '@i18n';
import { createAppRouter } from '../router/createAppRouter';
import { PhPlus } from '@phosphor-icons/vue';
import Fab from './Fab.vue';
import FabActionMenu from './FabActionMenu.vue';
import { fabMode } from './fabMode';
import { useOverlays } from '@shell';

const { t } = useI18n();
const storeEngine = useStoreEngines();
const releases: Array<() => void> = [];

afterEach(() => {
  releases.splice(0).forEach((release) => release());
  useTriageMode().active.value = false;
  const overlays = useOverlays();
  overlays.quickAddOpen = false;
  overlays.brainDumpOpen = false;
  overlays.createProjectCtx = null;
  document.body.innerHTML = '<div id="app"></div>';
});

describe('fabMode', () => {
  it.each([
    ['multi-select hides it everywhere', { triageActive: true, composerOpen: false, kind: 'home' }, 'hidden'],
    ['an open composer hides it', { triageActive: false, composerOpen: true, kind: 'inbox' }, 'hidden'],
    ['the home offers the card', { triageActive: false, composerOpen: false, kind: 'home' }, 'menu'],
    ['the item page hides it', { triageActive: false, composerOpen: false, kind: 'item' }, 'hidden'],
    ['settings hide it', { triageActive: false, composerOpen: false, kind: 'settings' }, 'hidden'],
    ['a list adds', { triageActive: false, composerOpen: false, kind: 'project' }, 'add'],
  ] as const)('%s', (_name, facts, mode) => {
    expect(fabMode(facts)).toBe(mode);
  });
});

async function mountFab(path: string) {
  const engine = storeEngine();
  await engine.ctx.projects.putMany([makeProject('trip', { name: 'Trip', areaId: 'home' })]);
  await useProjectsStore().reload();
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  document.body.innerHTML = '<div id="app"></div>';
  const wrapper = mount(Fab, { global: { plugins: [router] }, attachTo: '#app' });
  await flushPromises();
  return { wrapper, router };
}

const addButton = () =>
  document.querySelector<HTMLButtonElement>(`#app button[aria-label="${t('quickAdd.new')}"]`);

describe('Fab', () => {
  it('opens the registered composer first and Quick Add only when none is registered', async () => {
    const open = vi.fn(() => true);
    releases.push(registerComposer({ open, isOpen: () => false }));
    await mountFab('/project/trip');
    addButton()!.click();
    expect(open).toHaveBeenCalledOnce();
    expect(useOverlays().quickAddOpen).toBe(false);
    releases.splice(0).forEach((release) => release());
    addButton()!.click();
    expect(useOverlays().quickAddOpen).toBe(true);
    expect(useOverlays().quickAddContext).toEqual({ projectId: 'trip', areaId: 'home' });
  });

  it('hides while a composer is mounted or multi-select is on', async () => {
    const { wrapper } = await mountFab('/inbox');
    expect(addButton()).not.toBeNull();
    const release = countMountedComposer();
    await flushPromises();
    expect(addButton()).toBeNull();
    release();
    useTriageMode().active.value = true;
    await flushPromises();
    expect(addButton()).toBeNull();
    wrapper.unmount();
  });
});

describe('the add card on the home', () => {
  const card = () => document.querySelector<HTMLElement>('[role="dialog"]');
  const entries = () => [...card()!.querySelectorAll<HTMLButtonElement>('button')];

  it('offers its four entries; an entry runs its action and closes the card', async () => {
    await mountFab('/home');
    addButton()!.click();
    await flushPromises();
    expect(card()!.getAttribute('aria-label')).toBe(t('quickAdd.new'));
    expect(card()!.closest('[data-layer="fab-card"]')).not.toBeNull();
    expect(entries().map((entry) => entry.dataset.actionId)).toEqual(['task', 'dump', 'project', 'area']);
    expect(entries()[1]!.textContent).toContain(t('brainDump.title'));
    expect(entries()[1]!.textContent).toContain(t('homeMenu.dumpDesc'));
    expect(document.getElementById('app')!.getAttribute('aria-hidden')).toBe('true');
    entries()[2]!.click();
    await flushPromises();
    expect(useOverlays().createProjectCtx).toEqual({ areaId: null, parentId: null });
    expect(card()).toBeNull();
    expect(document.getElementById('app')!.hasAttribute('aria-hidden')).toBe(false);
  });

  it('closes on Escape and on the dim layer, giving the focus back to the button', async () => {
    await mountFab('/home');
    addButton()!.focus();
    addButton()!.click();
    await flushPromises();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await flushPromises();
    expect(card()).toBeNull();
    expect(document.activeElement).toBe(addButton());
    addButton()!.click();
    await flushPromises();
    document.querySelector<HTMLElement>('.fab-card-layer__dim')!.click();
    await flushPromises();
    expect(card()).toBeNull();
  });
});

describe('FabActionMenu', () => {
  it('a disabled entry neither runs nor closes', async () => {
    document.body.innerHTML = '<div id="app"></div>';
    const run = vi.fn();
    const wrapper = mount(FabActionMenu, {
      props: {
        open: true,
        label: 'Create',
        nodes: [{ id: 'off', label: 'Off', icon: PhPlus, disabled: true, run }],
        'onUpdate:open': (value: boolean) => wrapper.setProps({ open: value }),
      },
      attachTo: '#app',
    });
    await flushPromises();
    const entry = document.querySelector<HTMLButtonElement>('[data-action-id="off"]')!;
    expect(entry.getAttribute('aria-disabled')).toBe('true');
    entry.click();
    await flushPromises();
    expect(run).not.toHaveBeenCalled();
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
    wrapper.unmount();
  });
});
