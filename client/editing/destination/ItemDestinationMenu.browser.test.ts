import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { defineComponent, h } from 'vue';
import { setEngine, useAreasStore, useHeadingsStore, useProjectsStore } from '@core';
import { makeArea, makeHeading, makeProject, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { paintPage, resetPage, screenshot, THEMES } from '../testing/browserPage';
import ItemDestinationMenu from './ItemDestinationMenu.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  resetPage();
});

async function mountMenu(props: Record<string, unknown> = {}) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.areas.putMany([makeArea('home', { name: 'Home', color: 'teal' })]);
  await engine.ctx.projects.putMany([
    makeProject('kitchen', { name: 'Kitchen', areaId: 'home' }),
    makeProject('garden', { name: 'Garden' }),
  ]);
  await engine.ctx.headings.putMany([makeHeading('h1', 'kitchen', { title: 'Cabinets' })]);
  await Promise.all([useAreasStore().reload(), useProjectsStore().reload(), useHeadingsStore().reload()]);
  const onSelect = vi.fn();
  render(
    defineComponent({
      setup: () => () =>
        h(
          ItemDestinationMenu,
          { onSelect, ...props },
          { trigger: () => h('button', { type: 'button', style: 'margin: 40px' }, 'Move to') },
        ),
    }),
    { global: { plugins: [pinia] } },
  );
  return { onSelect, trigger: screen.getByRole('button', { name: 'Move to' }) };
}

describe('ItemDestinationMenu', () => {
  it('reports a choice made from the keyboard once', async () => {
    await paintPage('light');
    const { onSelect, trigger } = await mountMenu({ headings: true, projectId: 'kitchen' });
    trigger.focus();
    await userEvent.keyboard('{Enter}');
    await screen.findByRole('menu');
    const target = screen.getByRole('menuitem', { name: 'Home › Kitchen' });
    await waitFor(() => expect(document.activeElement?.getAttribute('role')).toBe('menuitem'));
    while (document.activeElement !== target) await userEvent.keyboard('{ArrowDown}');
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement?.textContent).toContain('Cabinets');
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(onSelect.mock.calls).toEqual([
      [{ projectId: 'kitchen', areaId: 'home', sharedScopeId: null, headingId: 'h1' }],
    ]);
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it('reports nothing when closed with Escape', async () => {
    await paintPage('light');
    const { onSelect, trigger } = await mountMenu();
    await userEvent.click(trigger);
    await screen.findByRole('menu');
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(onSelect).not.toHaveBeenCalled();
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it.each(THEMES)('lists the places with the current one checked (%s)', async (theme) => {
    await paintPage(theme);
    const { trigger } = await mountMenu({ headings: true, projectId: 'kitchen', headingId: 'h1' });
    await userEvent.click(trigger);
    const menu = await screen.findByRole('menu');
    await Promise.all(menu.getAnimations().map((animation) => animation.finished));
    expect(screen.getByText(t('nav.areas'))).toBeTruthy();
    const heading = screen.getByRole('menuitem', { name: 'Cabinets' });
    const project = screen.getByRole('menuitem', { name: 'Home › Kitchen' });
    expect(heading.querySelector('.mi-right')).not.toBeNull();
    expect(project.querySelector('.mi-right')).toBeNull();
    const indent = heading.querySelector('.mi-icon')!.getBoundingClientRect().left;
    expect(indent - project.querySelector('.mi-icon')!.getBoundingClientRect().left).toBeGreaterThan(15);
    await screenshot(`destination-menu-${theme}`);
  });
});
