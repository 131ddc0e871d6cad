import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useOriginLocalStorage } from '@core/testing';
import { useI18n } from './useI18n';

// The frame shares the origin's storage: this file works on that one, not on a storage of its own.
beforeAll(useOriginLocalStorage);

/** Another view of the client: a same-origin frame that shares this page's local storage. */
function otherView(): { storage: Storage; close: () => void } {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  const storage = frame.contentWindow?.localStorage;
  if (!storage) throw new Error('no storage in the frame');
  return { storage, close: () => frame.remove() };
}

let view: ReturnType<typeof otherView>;

beforeEach(() => {
  view = otherView();
});

afterEach(() => {
  view.close();
});

describe('the locale across views of the client', () => {
  it('follows a switch made in another view, and that view sees this view’s switch stored', async () => {
    const { locale, setLocale } = useI18n();
    setLocale('ru');
    expect(document.documentElement.lang).toBe('ru');

    view.storage.setItem('corvane.locale.v1', 'en');
    await vi.waitFor(() => expect(locale.value).toBe('en'));
    expect(document.documentElement.lang).toBe('en');
    expect(document.title).toBe('Corvane Quoma');

    view.storage.setItem('corvane.locale.v1', 'ru');
    await vi.waitFor(() => expect(locale.value).toBe('ru'));
    expect(document.title).toBe('Корвейн Квома');

    setLocale('en');
    expect(view.storage.getItem('corvane.locale.v1')).toBe('en');
  });
});
