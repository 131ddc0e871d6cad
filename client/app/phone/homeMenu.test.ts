// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, waitFor } from '@testing-library/vue';
import { useProjectsStore, useAreasStore } from '@core';
import { makeArea, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { loadMobileHome } from '@lists';
import type { MenuNode } from '@ui';
import Sidebar from '../frame/Sidebar.vue';
import CommandPalette from '../palette/CommandPalette.vue';
import { createAppRouter } from '../router/createAppRouter';
import { homeMenuNodes } from './homeMenu';
import { useNavSections } from '@shell';

const { t } = useI18n();
const storeEngine = useStoreEngines();

afterEach(() => {
  cleanup();
  const sections = useNavSections();
  for (const id of ['upcoming', 'logbook', 'areas']) sections.set(id, true);
  document.body.innerHTML = '';
});

function nodes() {
  const openSectionSettings = vi.fn();
  const openSettings = vi.fn();
  const list = homeMenuNodes({ t, sections: useNavSections(), openSectionSettings, openSettings });
  return { list, openSectionSettings, openSettings };
}
const find = (list: readonly MenuNode[], id: string): MenuNode | undefined => {
  for (const node of list) {
    if (node.id === id) return node;
    const inner = node.children && find(node.children, id);
    if (inner) return inner;
  }
  return undefined;
};

describe('the home menu', () => {
  it('holds the section switches in order, all section settings and settings', () => {
    const { list, openSectionSettings, openSettings } = nodes();
    expect(list.map((node) => node.id)).toEqual(['home-sections', 'home-menu-separator', 'settings']);
    expect(list[0]!.children!.map((node) => node.id)).toEqual([
      ...useNavSections().orderedFeatures.value.map((id) => `feature-${id}`),
      'feature-logbook',
      'feature-trash',
      'feature-areas',
      'sections-separator',
      'all-section-settings',
    ]);
    expect(find(list, 'feature-logbook')!.label).toBe(t('nav.logbook'));
    expect(find(list, 'feature-logbook')!.checked).toBe(true);
    void find(list, 'all-section-settings')!.run!();
    void find(list, 'settings')!.run!();
    expect(openSectionSettings).toHaveBeenCalledOnce();
    expect(openSettings).toHaveBeenCalledOnce();
  });

  it('a switch shows or hides the section in the sidebar, the phone home and the palette at once', async () => {
    const engine = storeEngine();
    await engine.ctx.areas.putMany([makeArea('home', { name: 'Home' })]);
    await engine.ctx.projects.putMany([makeProject('beds', { name: 'Beds', areaId: 'home' })]);
    await Promise.all([useAreasStore().reload(), useProjectsStore().reload()]);
    const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
    await router.push('/home');
    const home = render((await loadMobileHome()).default, { global: { plugins: [router] } }).container;
    const sidebar = render(Sidebar, { global: { plugins: [router] } }).container;
    const palette = render(CommandPalette, { props: { open: true }, global: { plugins: [router] } });
    await fireEvent.update(await palette.findByRole('combobox'), t('nav.logbook'));
    const shown = (container: Element, id: string) =>
      container.querySelector(`[data-nav-id="${id}"]`) !== null;
    const offered = () => document.querySelector('[data-command-id="a:logbook"]') !== null;
    await waitFor(() => expect(shown(home, 'logbook') && shown(sidebar, 'logbook') && offered()).toBe(true));
    void find(nodes().list, 'feature-logbook')!.run!();
    await waitFor(() => expect(shown(home, 'logbook') || shown(sidebar, 'logbook') || offered()).toBe(false));
    expect(find(nodes().list, 'feature-logbook')!.checked).toBe(false);
    expect(home.textContent).toContain('Beds');
    void find(nodes().list, 'feature-areas')!.run!();
    await waitFor(() => expect(home.textContent).not.toContain(t('nav.areas')));
    await waitFor(() => expect(sidebar.textContent).not.toContain(t('nav.areas')));
    palette.unmount();
  });
});
