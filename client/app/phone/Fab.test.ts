// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, waitFor, type RenderResult } from '@testing-library/vue';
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
  cleanup();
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
  const view = render(Fab, { global: { plugins: [router] }, container: document.getElementById('app')! });
  await waitFor(() => expect(view.container.childElementCount).toBeGreaterThan(0));
  return { view, router };
}

const addButton = () =>
  document.querySelector<HTMLButtonElement>(`#app button[aria-label="${t('quickAdd.new')}"]`);

describe('Fab', () => {
  it('opens the registered composer first and Quick Add only when none is registered', async () => {
    const open = vi.fn(() => true);
    releases.push(registerComposer({ open, isOpen: () => false }));
    await mountFab('/project/trip');
    await waitFor(() => expect(addButton()).not.toBeNull());
    addButton()!.click();
    expect(open).toHaveBeenCalledOnce();
    expect(useOverlays().quickAddOpen).toBe(false);
    releases.splice(0).forEach((release) => release());
    addButton()!.click();
    expect(useOverlays().quickAddOpen).toBe(true);
    expect(useOverlays().quickAddContext).toEqual({ projectId: 'trip', areaId: 'home' });
  });

  it('hides while a composer is mounted or multi-select is on', async () => {
    const { view } = await mountFab('/inbox');
    await waitFor(() => expect(addButton()).not.toBeNull());
    const release = countMountedComposer();
    await waitFor(() => expect(addButton()).toBeNull());
    release();
    await waitFor(() => expect(addButton()).not.toBeNull());
    useTriageMode().active.value = true;
    await waitFor(() => expect(addButton()).toBeNull());
    view.unmount();
  });
});

describe('the add card on the home', () => {
  const card = () => document.querySelector<HTMLElement>('[role="dialog"]');
  const entries = () => [...card()!.querySelectorAll<HTMLButtonElement>('button')];

  it('offers its four entries; an entry runs its action and closes the card', async () => {
    await mountFab('/home');
    await waitFor(() => expect(addButton()).not.toBeNull());
    addButton()!.click();
    await waitFor(() => expect(card()?.getAttribute('aria-label')).toBe(t('quickAdd.new')));
    expect(card()!.closest('[data-layer="fab-card"]')).not.toBeNull();
    expect(entries().map((entry) => entry.dataset.actionId)).toEqual(['task', 'dump', 'project', 'area']);
    expect(entries()[1]!.textContent).toContain(t('brainDump.title'));
    expect(entries()[1]!.textContent).toContain(t('homeMenu.dumpDesc'));
    expect(document.getElementById('app')!.getAttribute('aria-hidden')).toBe('true');
    entries()[2]!.click();
    await waitFor(() => expect(card()).toBeNull());
    expect(useOverlays().createProjectCtx).toEqual({ areaId: null, parentId: null });
    expect(document.getElementById('app')!.hasAttribute('aria-hidden')).toBe(false);
  });

  it('closes on Escape and on the dim layer, giving the focus back to the button', async () => {
    await mountFab('/home');
    await waitFor(() => expect(addButton()).not.toBeNull());
    addButton()!.focus();
    addButton()!.click();
    await waitFor(() => expect(card()).not.toBeNull());
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await waitFor(() => expect(card()).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(addButton()));
    addButton()!.click();
    await waitFor(() => expect(document.querySelector('.fab-card-layer__dim')).not.toBeNull());
    document.querySelector<HTMLElement>('.fab-card-layer__dim')!.click();
    await waitFor(() => expect(card()).toBeNull());
  });
});

describe('FabActionMenu', () => {
  it('a disabled entry neither runs nor closes', async () => {
    document.body.innerHTML = '<div id="app"></div>';
    const run = vi.fn();
    const closed = vi.fn();
    const view: RenderResult = render(FabActionMenu, {
      props: {
        open: true,
        label: 'Create',
        nodes: [{ id: 'off', label: 'Off', icon: PhPlus, disabled: true, run }],
        'onUpdate:open': closed,
      },
      container: document.getElementById('app')!,
    });
    const entry = await waitFor(() => {
      const found = document.querySelector<HTMLButtonElement>('[data-action-id="off"]');
      expect(found).not.toBeNull();
      return found!;
    });
    expect(entry.getAttribute('aria-disabled')).toBe('true');
    entry.click();
    await new Promise((resolve) => setTimeout(resolve));
    expect(run).not.toHaveBeenCalled();
    expect(closed).not.toHaveBeenCalled();
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
    view.unmount();
  });
});
