// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { h, nextTick } from 'vue';
import { useItemsStore } from '@core';
import { makeItem, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import TagEditor from './TagEditor.vue';

const { t, setLocale } = useI18n();
const storeEngine = useStoreEngines();

beforeAll(() => setLocale('en'));
afterEach(cleanup);

async function mount(tags: string[] = []) {
  const made = storeEngine();
  await made.ctx.items.putMany([
    makeItem('a', { tags: ['Work', 'home'] }),
    makeItem('b', { tags: ['errands', 'work'] }),
  ]);
  await useItemsStore().reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => h('p') } }],
  });
  const changes: string[][] = [];
  render(TagEditor, {
    props: { tags, onChange: (next: string[]) => changes.push(next) },
    global: { plugins: [router] },
  });
  const input = screen.getByRole<HTMLInputElement>('combobox', { name: t('tags.add') });
  return { changes, input, router };
}

/** Types text into the input, then presses each key: a key that the editor takes is never typed. */
async function type(input: HTMLInputElement, text: string, keys: string[]) {
  await fireEvent.update(input, text);
  for (const key of keys) {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    input.dispatchEvent(event);
    await nextTick();
    const taken = event.defaultPrevented;
    if (!taken && key.length === 1) await fireEvent.update(input, input.value + key);
  }
}

describe('TagEditor', () => {
  it.each([
    { text: '#Work', keys: ['Enter'], tags: [], emitted: [['Work']] },
    { text: 'my tag', keys: ['Enter'], tags: [], emitted: [['my-tag']] },
    { text: '@x', keys: ['Enter'], tags: [], emitted: [['x']] },
    { text: 'urgent!', keys: ['Enter'], tags: [], emitted: [] },
    { text: 'a', keys: [','], tags: [], emitted: [['a']] },
    { text: 'work', keys: ['Enter'], tags: ['Work'], emitted: [['Work']] },
    { text: '', keys: ['Backspace'], tags: [], emitted: [] },
    { text: '', keys: ['Backspace'], tags: ['one', 'two'], emitted: [['one']] },
    { text: 'x'.repeat(45), keys: ['Enter'], tags: [], emitted: [['x'.repeat(40)]] },
  ])('«$text» then $keys on $tags', async ({ text, keys, tags, emitted }) => {
    const { changes, input } = await mount(tags);
    await type(input, text, keys);
    expect(changes).toEqual(emitted);
    expect(input.value).toBe('');
  });

  it('commits on leaving the input, and leaving right after Enter adds nothing more', async () => {
    const { changes, input } = await mount();
    await fireEvent.update(input, 'later');
    await fireEvent.blur(input);
    expect(changes).toEqual([['later']]);
    await fireEvent.update(input, 'now');
    await fireEvent.keyDown(input, { key: 'Enter' });
    await fireEvent.blur(input);
    expect(changes).toEqual([['later'], ['now']]);
  });

  it('removes every letter case of a tag and opens its list from the chip', async () => {
    const { changes, router } = await mount(['Home', 'a b']);
    await fireEvent.click(screen.getByRole('button', { name: t('tags.remove', { tag: 'Home' }) }));
    expect(changes).toEqual([['a b']]);
    await fireEvent.click(screen.getByRole('button', { name: '#a b' }));
    await router.isReady();
    await new Promise((resolve) => setTimeout(resolve));
    expect(router.currentRoute.value.fullPath).toBe('/tag/a%20b');
  });

  it('suggests the tags in use except the ones the item holds in the same letters', async () => {
    const { input } = await mount(['Work']);
    const list = document.getElementById(input.getAttribute('list') ?? '');
    expect(input.getAttribute('list')).toMatch(/^tag-suggestions-[0-9a-z]+$/);
    const offered = [...(list?.querySelectorAll('option') ?? [])].map((option) => option.value);
    expect(offered).not.toContain('Work');
    expect(offered).toEqual(expect.arrayContaining(['home', 'errands']));
    expect(input.placeholder).toBe('');
  });
});
