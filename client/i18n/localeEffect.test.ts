// @vitest-environment happy-dom
import { cleanup, render, screen } from '@testing-library/vue';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, onMounted, type PropType } from 'vue';
import type { I18n } from './types';

const FULL_HEAD = `
  <title>Корвейн Квома</title>
  <meta name="application-name" content="Корвейн Квома">
  <meta name="apple-mobile-web-app-title" content="Корвейн Квома">
  <link rel="manifest" href="/manifest.webmanifest">`;

function page(head: string): void {
  document.head.innerHTML = head;
  document.documentElement.setAttribute('lang', 'ru');
  document.documentElement.removeAttribute('dir');
}

async function freshI18n() {
  vi.resetModules();
  const [locale, composable] = await Promise.all([import('./locale'), import('./useI18n')]);
  return { ...locale, ...composable };
}

function headState() {
  return {
    lang: document.documentElement.getAttribute('lang'),
    dir: document.documentElement.getAttribute('dir'),
    title: document.title,
    applicationName: document.querySelector('meta[name="application-name"]')?.getAttribute('content'),
    appleTitle: document.querySelector('meta[name="apple-mobile-web-app-title"]')?.getAttribute('content'),
    manifest: document.querySelector('link[rel="manifest"]')?.getAttribute('href'),
  };
}

const NOW = new Date(2025, 4, 14, 10, 30);
let probeMounts = 0;

/** A screen that shows a text, a heading and two date labels through the given composable. */
const TextProbe = defineComponent({
  props: {
    use: { type: Function as PropType<() => I18n>, required: true },
  },
  setup(props) {
    const { t, scheduleLabel } = props.use();
    onMounted(() => (probeMounts += 1));
    return () =>
      h('section', { 'aria-label': t('app.name') }, [
        h('h1', t('nav.inbox')),
        h('p', { role: 'status' }, scheduleLabel('2025-05-20', NOW)),
        h('time', scheduleLabel('2025-05-14', NOW)),
      ]);
  },
});

function storageEvent(key: string | null, newValue: string | null): void {
  window.dispatchEvent(new StorageEvent('storage', { key, newValue }));
}

beforeEach(() => {
  localStorage.clear();
  page(FULL_HEAD);
});

afterEach(() => {
  cleanup();
});

describe('the locale effect', () => {
  it('runs at the first use and follows every switch', async () => {
    localStorage.setItem('corvane.locale.v1', 'ru');
    const { useI18n } = await freshI18n();
    const { setLocale } = useI18n();
    expect(headState()).toEqual({
      lang: 'ru',
      dir: 'ltr',
      title: 'Корвейн Квома',
      applicationName: 'Корвейн Квома',
      appleTitle: 'Корвейн Квома',
      manifest: '/manifest.webmanifest',
    });

    setLocale('en');
    expect(headState()).toEqual({
      lang: 'en',
      dir: 'ltr',
      title: 'Corvane Quoma',
      applicationName: 'Corvane Quoma',
      appleTitle: 'Corvane Quoma',
      manifest: '/manifest-en.webmanifest',
    });
    expect(localStorage.getItem('corvane.locale.v1')).toBe('en');

    setLocale('ru');
    expect(headState()).toMatchObject({
      lang: 'ru',
      title: 'Корвейн Квома',
      manifest: '/manifest.webmanifest',
    });
    expect(localStorage.getItem('corvane.locale.v1')).toBe('ru');
  });

  it('creates no meta or manifest link the page lacks', async () => {
    page('<title>Корвейн Квома</title>');
    const { useI18n } = await freshI18n();
    useI18n().setLocale('en');
    expect(document.title).toBe('Corvane Quoma');
    expect(document.head.querySelectorAll('meta, link')).toHaveLength(0);
  });

  it('is installed once however often useI18n is called', async () => {
    const { useI18n } = await freshI18n();
    const listeners = vi.spyOn(window, 'addEventListener');
    const first = useI18n();
    expect(useI18n()).toBe(first);
    expect(useI18n()).toBe(first);
    expect(listeners.mock.calls.filter(([type]) => type === 'storage')).toHaveLength(1);
    listeners.mockRestore();
  });

  it('outlives the component that first used it', async () => {
    localStorage.setItem('corvane.locale.v1', 'ru');
    const { useI18n } = await freshI18n();
    const { unmount } = render(TextProbe, { props: { use: useI18n } });
    expect(document.documentElement.lang).toBe('ru');
    unmount();
    useI18n().setLocale('en');
    expect(headState()).toMatchObject({
      lang: 'en',
      title: 'Corvane Quoma',
      manifest: '/manifest-en.webmanifest',
    });
  });
});

describe('a switch made in another view', () => {
  it('switches this view on the locale key with a known code', async () => {
    localStorage.setItem('corvane.locale.v1', 'ru');
    const { useI18n } = await freshI18n();
    const { locale } = useI18n();
    storageEvent('corvane.locale.v1', 'en');
    expect(locale.value).toBe('en');
    expect(document.documentElement.lang).toBe('en');
  });

  it.each([
    ['an empty value', 'corvane.locale.v1', ''],
    ['a code outside the list', 'corvane.locale.v1', 'fr'],
    ['a removal', 'corvane.locale.v1', null],
    ['another key', 'corvane.appearance.v1', 'en'],
    ['a cleared storage', null, null],
  ])('ignores %s', async (_case, key, value) => {
    localStorage.setItem('corvane.locale.v1', 'ru');
    const { useI18n } = await freshI18n();
    const { locale } = useI18n();
    storageEvent(key, value);
    expect(locale.value).toBe('ru');
    expect(document.documentElement.lang).toBe('ru');
  });
});

describe('a mounted screen', () => {
  it('re-renders its texts and date labels on a switch without remounting', async () => {
    localStorage.setItem('corvane.locale.v1', 'ru');
    const { useI18n } = await freshI18n();
    probeMounts = 0;
    render(TextProbe, { props: { use: useI18n } });
    const region = screen.getByRole('region', { name: 'Корвейн Квома' });
    const dayMonth = (tag: string) =>
      new Intl.DateTimeFormat(tag, { day: 'numeric', month: 'long' }).format(new Date(2025, 4, 20));
    expect(screen.getByRole('status').textContent).toBe(dayMonth('ru-RU'));
    expect(region.querySelector('time')?.textContent).toBe('Сегодня');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(useI18n().t('nav.inbox'));

    useI18n().setLocale('en');
    await nextTick();
    expect(screen.getByRole('region', { name: 'Corvane Quoma' })).toBe(region);
    expect(screen.getByRole('status').textContent).toBe(dayMonth('en-US'));
    expect(region.querySelector('time')?.textContent).toBe('Today');
    expect(probeMounts).toBe(1);
  });
});
