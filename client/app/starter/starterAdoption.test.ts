// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import { render } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { adoptAnonymousData, ANON_ACCOUNT, currentAccountKey, dbNameFor, setEngine } from '@core';
import { createMemoryStorage, makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '../router/createAppRouter';
import { useStarterContent } from './useStarterContent';
import { createCapability, starterTemplate } from '@shell';

const { t } = useI18n();
const engines = useTestEngines();

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
});

afterEach(() => {
  vi.unstubAllGlobals();
});

/** A fresh device behind the gate: the anonymous database gets the starter on the first start. */
async function seedBehindGate() {
  expect(currentAccountKey()).toBe(ANON_ACCOUNT);
  const anonymous = setEngine(engines({ dbName: dbNameFor(ANON_ACCOUNT) }));
  setActivePinia(createPinia());
  const router = createAppRouter({ memoryHistory: true, screens: {} });
  await router.push('/');
  render(
    defineComponent({
      setup() {
        useStarterContent(ref(false), createCapability(() => createMemoryStorage())());
        return () => h('div');
      },
    }),
    { global: { plugins: [router] } },
  );
  await vi.waitFor(
    async () => expect(await anonymous.ctx.db.items.count()).toBe(starterTemplate(t).tasks.length),
    { timeout: 20_000 },
  );
  await vi.waitFor(() => expect(router.currentRoute.value.path).toMatch(/^\/project\//), { timeout: 20_000 });
  anonymous.ctx.db.close();
  return anonymous;
}

async function contentsOf(key: string) {
  const engine = engines({ dbName: dbNameFor(key) });
  const projects = await engine.ctx.db.projects.toArray();
  const items = await engine.ctx.db.items.toArray();
  const tickets = await engine.ctx.db.syncOutbox.count();
  engine.ctx.db.close();
  return {
    projects: projects.map((project) => project.name),
    titles: [...items].sort((a, b) => (a.order < b.order ? -1 : 1)).map((item) => item.title),
    tickets,
  };
}

describe('the starter seeded behind the gate', () => {
  it('is adopted whole by the first sign-in, with its tickets, so the first sync sends it', async () => {
    await seedBehindGate();
    await adoptAnonymousData('u:first', { locks: null });
    const adopted = await contentsOf('u:first');
    expect(adopted.projects).toEqual([t('starter.projectName')]);
    expect(adopted.titles).toEqual(starterTemplate(t).tasks.map((task) => task.title));
    expect(adopted.tickets).toBeGreaterThan(0);
  });

  it('is copied only once: a later sign-in, by the same user or another, takes nothing more', async () => {
    const anonymous = await seedBehindGate();
    await adoptAnonymousData('u:first', { locks: null });
    const first = await contentsOf('u:first');

    const reopened = engines({ dbName: anonymous.ctx.db.name });
    await reopened.ctx.items.put(makeItem('later', { title: 'Written after the first sign-in' }));
    reopened.ctx.db.close();

    await adoptAnonymousData('u:first', { locks: null });
    await adoptAnonymousData('u:second', { locks: null });
    expect(await contentsOf('u:first')).toEqual(first);
    expect(await contentsOf('u:second')).toEqual({ projects: [], titles: [], tickets: 0 });
  });
});
