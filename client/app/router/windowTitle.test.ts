// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { render } from '@testing-library/vue';
import {
  createProject,
  createWebPlatform,
  updateProject,
  useProjectsStore,
  type PlatformAdapter,
} from '@core';
import { useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from './createAppRouter';
import { routeLabel, useWindowTitle, WINDOW_TITLE_WARNING, type TitleResolver } from './windowTitle';

const { t, locale, setLocale } = useI18n();
const storeEngine = useStoreEngines();

const resolver: TitleResolver = {
  t,
  project: (id) => (id === 'p1' ? 'Garden' : null),
  area: (id) => (id === 'a1' ? 'Home' : null),
  item: (id) => (id === 'i1' ? 'Buy seeds' : null),
  shared: (id) => (id === 'w1' ? 'Team' : null),
};

describe('routeLabel', () => {
  it.each([
    ['today', {}, t('nav.today')],
    ['today-alias', {}, t('nav.today')],
    ['settings-section', { section: 'account' }, t('settings.title')],
    ['assignments', {}, t('nav.assignments')],
    ['project', { id: 'p1' }, 'Garden'],
    ['project', { id: 'gone' }, null],
    ['area', { id: 'a1' }, 'Home'],
    ['item', { id: 'i1' }, 'Buy seeds'],
    ['item', { id: 'missing' }, null],
    ['tag', { tag: 'a b' }, '#a b'],
    ['shared', { scopeId: 'w1' }, 'Team'],
    ['shared-item', { scopeId: 'w1', itemId: 'x' }, 'Team'],
    ['shared', { scopeId: 'unknown' }, t('nav.shared')],
    ['join', { token: 'x' }, null],
    [undefined, {}, null],
  ])('%s %o → %s', (name, params, label) => expect(routeLabel(name, params, resolver)).toBe(label));
});

function platformWith(setWindowTitle?: (title: string) => Promise<void>): PlatformAdapter {
  const base = createWebPlatform('');
  return { ...base, appearance: { ...base.appearance, setWindowTitle } };
}

async function mountTitle(path: string, platform: PlatformAdapter, gate = ref(false)) {
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  const Root = defineComponent({
    setup() {
      useWindowTitle(gate, {
        platform: () => platform,
        workspaceName: (id) => (id === 'w1' ? 'Team' : null),
      });
      return () => h('div');
    },
  });
  render(Root, { global: { plugins: [router] } });
  await nextTick();
  return { router, gate };
}

const full = (label: string) => `${label} — ${t('app.name')}`;

afterEach(async () => {
  vi.restoreAllMocks();
  await setLocale('en');
});

describe('useWindowTitle', () => {
  it('shows the gate title while the sign-in gate is up, then the place', async () => {
    storeEngine();
    const gate = ref(true);
    const setTitle = vi.fn(async () => {});
    await mountTitle('/inbox', platformWith(setTitle), gate);
    expect(document.title).toBe(full(t('account.entryTitle')));
    gate.value = false;
    await nextTick();
    expect(document.title).toBe(full(t('nav.inbox')));
    expect(setTitle).toHaveBeenLastCalledWith(full(t('nav.inbox')));
  });

  it('a missing item leaves the product name alone', async () => {
    storeEngine();
    await mountTitle('/item/nothing', platformWith());
    expect(document.title).toBe(t('app.name'));
  });

  it('an unknown shared scope reads as the shared label', async () => {
    storeEngine();
    await mountTitle('/shared/elsewhere', platformWith());
    expect(document.title).toBe(full(t('nav.shared')));
  });

  it('retitles the window when the project shown is renamed', async () => {
    const engine = storeEngine();
    const project = await createProject(engine, { name: 'Garden' });
    const projects = useProjectsStore();
    await projects.reload();
    await mountTitle(`/project/${project.id}`, platformWith());
    expect(document.title).toBe(full('Garden'));
    await updateProject(engine, project.id, { name: 'Orchard' });
    await projects.reload();
    await vi.waitFor(() => expect(document.title).toBe(full('Orchard')));
  });

  it('retitles the window when the locale changes, after the locale effect', async () => {
    storeEngine();
    await mountTitle('/upcoming', platformWith());
    const english = document.title;
    await setLocale(locale.value === 'ru' ? 'en' : 'ru');
    await nextTick();
    expect(document.title).toBe(full(t('nav.upcoming')));
    expect(document.title).not.toBe(english);
  });

  it('a refused native title logs one warning', async () => {
    storeEngine();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failure = new Error('refused');
    await mountTitle(
      '/logbook',
      platformWith(() => Promise.reject(failure)),
    );
    await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(1));
    expect(warn).toHaveBeenCalledWith(WINDOW_TITLE_WARNING, failure);
    expect(document.title).toBe(full(t('nav.logbook')));
  });
});
