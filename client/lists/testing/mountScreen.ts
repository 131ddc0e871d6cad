/**
 * Mounts one list screen over a fresh test engine holding the given rows, with a memory router at
 * the given address, for the screens' browser tests.
 */
import { render } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import type { Component } from 'vue';
import { createMemoryHistory, createRouter, type RouteRecordRaw } from 'vue-router';
import {
  setEngine,
  useAreasStore,
  useItemsStore,
  useProjectsStore,
  type Area,
  type Item,
  type Project,
} from '@core';
import type { TestEngine, TestEngineOptions } from '@core/testing';

export interface ScreenFixture {
  items?: Item[];
  projects?: Project[];
  areas?: Area[];
  path: string;
  /** The route the screen is mounted as; any path by default. */
  route?: string;
  props?: Record<string, unknown>;
}

export async function mountScreen(
  makeEngine: (options?: TestEngineOptions) => TestEngine,
  screen: Component,
  fixture: ScreenFixture,
) {
  const engine = setEngine(makeEngine());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany(fixture.items ?? []);
  await engine.ctx.projects.putMany(fixture.projects ?? []);
  await engine.ctx.areas.putMany(fixture.areas ?? []);
  const items = useItemsStore();
  const projects = useProjectsStore();
  await Promise.all([items.reload(), projects.reload(), useAreasStore().reload()]);
  const routes: RouteRecordRaw[] = [
    ...(fixture.route ? [{ path: fixture.route, component: { render: () => null } }] : []),
    { path: '/:rest(.*)*', component: { render: () => null } },
  ];
  const router = createRouter({ history: createMemoryHistory(), routes });
  await router.push(fixture.path);
  const view = render(screen, { props: fixture.props, global: { plugins: [pinia, router] } });
  return { engine, items, projects, router, view };
}
