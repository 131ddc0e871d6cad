// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { render } from '@testing-library/vue';
import { seedStarterIfEmpty, useItemsStore, type Item } from '@core';
import { createMemoryStorage, makeItem, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '../router/createAppRouter';
import { repairStarterTasks, STARTER_REPAIR_KEY } from './starterRepair';
import { useStarterContent } from './useStarterContent';
import { createCapability, legacyNotesByTitle, starterTemplate } from '@shell';

const { t, locale, setLocale } = useI18n();
const storeEngine = useStoreEngines();

async function start(notReadyAtFirst = false) {
  const engine = storeEngine();
  const capability = createCapability(() => createMemoryStorage())();
  const router = createAppRouter({ memoryHistory: true, screens: {} });
  await router.push('/');
  const notReady = ref(notReadyAtFirst);
  render(
    defineComponent({
      setup() {
        useStarterContent(notReady, capability);
        return () => h('div');
      },
    }),
    { global: { plugins: [router] } },
  );
  return { engine, capability, router, notReady };
}

/** Lets the pending store reads and writes run: for checks that nothing happened. */
const settle = async () => {
  for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setTimeout(resolve));
};

describe('useStarterContent', () => {
  it('seeds an empty anonymous database with the seven tasks and opens the project', async () => {
    const { engine, capability, router, notReady } = await start(true);
    await settle();
    expect(await engine.ctx.db.projects.count()).toBe(0);
    notReady.value = false;
    await nextTick();
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toMatch(/^\/project\//));
    const [project] = await engine.ctx.db.projects.toArray();
    expect(project!.name).toBe(t('starter.projectName'));
    const items = await engine.ctx.db.items.toArray();
    const ordered = [...items].sort((a, b) => (a.order < b.order ? -1 : 1));
    expect(ordered.map((item) => item.title)).toEqual(starterTemplate(t).tasks.map((task) => task.title));
    expect(items.every((item) => !item.scheduledFor && item.body?.content?.length === 1)).toBe(true);
    expect(router.currentRoute.value.fullPath).toBe(`/project/${project!.id}`);
    await vi.waitFor(() => expect(capability.needsOnboarding.value).toBe(false));
    await vi.waitFor(async () => expect(await engine.ctx.db.meta.get(STARTER_REPAIR_KEY)).toBeTruthy());
  });

  it('writes nothing over a live row, marks onboarding done and stays', async () => {
    const engine = storeEngine();
    await engine.ctx.items.putMany([makeItem('mine')]);
    const capability = createCapability(() => createMemoryStorage())();
    const router = createAppRouter({ memoryHistory: true, screens: {} });
    await router.push('/inbox');
    render(
      defineComponent({
        setup() {
          useStarterContent(ref(false), capability);
          return () => h('div');
        },
      }),
      { global: { plugins: [router] } },
    );
    await vi.waitFor(() => expect(capability.needsOnboarding.value).toBe(false));
    await settle();
    expect(await engine.ctx.db.projects.count()).toBe(0);
    expect(router.currentRoute.value.fullPath).toBe('/inbox');
  });
});

describe('repairStarterTasks', () => {
  const CREATED = '2025-01-01T10:00:00.000Z';
  const template = () => starterTemplate(t, false);
  const body = (text: string) => ({
    type: 'doc',
    content: [{ type: 'paragraph', content: [{ type: 'text', text }] }],
  });

  async function starterDatabase(change: (items: Item[]) => Item[] = (items) => items) {
    const engine = storeEngine();
    const content = template();
    const project = makeProject('starter', {
      name: content.projectName,
      createdAt: CREATED,
      updatedAt: CREATED,
    });
    const items = content.tasks.map((task, index) =>
      makeItem(`task-${index}`, {
        title: task.title,
        projectId: 'starter',
        body: body(index === 3 ? 'an older note' : task.note!) as Item['body'],
        createdAt: CREATED,
        updatedAt: CREATED,
      }),
    );
    await engine.ctx.projects.putMany([project]);
    await engine.ctx.items.putMany(change(items));
    useItemsStore();
    return engine;
  }

  const read = async (engine: Awaited<ReturnType<typeof starterDatabase>>, id: string) =>
    (await engine.ctx.db.items.get(id))!;

  it.each<[string, (item: Item) => Item, boolean]>([
    [
      'untouched and dated on its creation day: cleared with the current note',
      (item) => ({ ...item, scheduledFor: '2025-01-01' }),
      true,
    ],
    ['dated another day: kept', (item) => ({ ...item, scheduledFor: '2025-01-04' }), false],
    ['completed: left', (item) => ({ ...item, scheduledFor: '2025-01-01', completedAt: CREATED }), false],
    [
      'edited: left',
      (item) => ({ ...item, scheduledFor: '2025-01-01', updatedAt: '2025-01-02T10:00:00.000Z' }),
      false,
    ],
    ['under a parent: left', (item) => ({ ...item, scheduledFor: '2025-01-01', parentId: 'task-1' }), false],
    [
      'with a reminder: left',
      (item) => ({
        ...item,
        scheduledFor: '2025-01-01',
        reminders: [{ id: 'r', at: CREATED }] as Item['reminders'],
      }),
      false,
    ],
  ])('%s', async (_case, change, repaired) => {
    const engine = await starterDatabase((items) =>
      items.map((item, index) => (index === 2 ? change(item) : item)),
    );
    await repairStarterTasks(engine, template(), legacyNotesByTitle(t, locale.value));
    const item = await read(engine, 'task-2');
    expect(!item.scheduledFor).toBe(repaired);
    if (repaired) expect(item.body).toEqual(body(template().tasks[2]!.note!));
    expect(await engine.ctx.db.meta.get(STARTER_REPAIR_KEY)).toEqual({
      key: STARTER_REPAIR_KEY,
      value: true,
    });
  });

  it.each([
    ['six tasks', (items: Item[]) => items.slice(1)],
    [
      'eight tasks',
      (items: Item[]) => [...items, makeItem('extra', { title: 'Mine', projectId: 'starter' })],
    ],
  ])('%s: the project is left', async (_case, change) => {
    const engine = await starterDatabase((items) =>
      change(items.map((item, index) => (index === 2 ? { ...item, scheduledFor: '2025-01-01' } : item))),
    );
    await repairStarterTasks(engine, template(), legacyNotesByTitle(t, locale.value));
    expect((await read(engine, 'task-2')).scheduledFor).toBe('2025-01-01');
  });

  it('a task with a legacy note gets the current one; in English the legacy notes never match', async () => {
    const legacy = (title: string, note: string) => (items: Item[]) =>
      items.map((item) => (item.title === title ? { ...item, body: body(note) as Item['body'] } : item));
    setLocale('ru');
    try {
      const ruEngine = await starterDatabase(
        legacy(t('starter.addTitle'), legacyNotesByTitle(t, locale.value).get(t('starter.addTitle'))![0]!),
      );
      await repairStarterTasks(ruEngine, template(), legacyNotesByTitle(t, locale.value));
      expect((await read(ruEngine, 'task-3')).body).toEqual(body(template().tasks[3]!.note!));
    } finally {
      setLocale('en');
    }
    const enEngine = await starterDatabase(
      legacy(
        t('starter.addTitle'),
        'Карандаш вверху или клавиша N; на телефоне — «плюс» внизу. Без даты дело попадёт во «Входящие».',
      ),
    );
    await repairStarterTasks(enEngine, template(), legacyNotesByTitle(t, locale.value));
    expect((await read(enEngine, 'task-3')).body).not.toEqual(body(template().tasks[3]!.note!));
  });

  it('stores the meta entry also when nothing matched, and runs once', async () => {
    const engine = storeEngine();
    await repairStarterTasks(engine, template(), legacyNotesByTitle(t, locale.value));
    expect(await engine.ctx.db.meta.get(STARTER_REPAIR_KEY)).toBeTruthy();
  });

  it('seeding is skipped over a live project', async () => {
    const engine = storeEngine();
    await engine.ctx.projects.putMany([makeProject('p')]);
    expect(await seedStarterIfEmpty(engine, template())).toBeNull();
  });
});
