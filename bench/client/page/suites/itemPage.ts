/**
 * The item page: opening an item with a long note (route change to its first painted frame), and
 * typing into its title with a full store, each keystroke written at once. The editor's chunk is
 * loaded before any measurement, as it is once a screen has shown it.
 */

import { createPinia, setActivePinia } from 'pinia';
import { createApp, h, nextTick } from 'vue';
import { createMemoryHistory, createRouter, RouterView } from 'vue-router';
import { setEngine, useItemsStore, type RichTextDoc } from '../../../../client/core/index';
import { makeItem } from '../../../../client/core/testing/fixtures/rows';
import '../../../../client/editing/richText/components/RichTextEditor.vue';
import ItemPage from '../../../../client/editing/screens/ItemPage.vue';
import { check, count, type Measurement, percentiles, quantile, ms, type Report, within, nextFrame } from '../measure';
import { bulkWrite, range, seedMixedItems, withEngine } from '../seed';

const FRAME_MS = 16;
const LONG_FRAME_MS = 50;
const OPEN_BUDGET_MS = 100;
const TYPED = 50;
const STORE_ITEMS = 2_000;


/** About 10,000 characters of plain paragraphs. */
function longNote(): RichTextDoc {
  const sentence = 'The quick brown fox jumps over the lazy dog while the team plans the release. ';
  return {
    type: 'doc',
    content: range(125, (i) => ({
      type: 'paragraph',
      content: [{ type: 'text', text: `${i + 1}. ${sentence}` }],
    })),
  } as RichTextDoc;
}

async function mountShell() {
  const pinia = createPinia();
  setActivePinia(pinia);
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', component: { render: () => h('p', 'list') } },
      { path: '/item/:id', component: ItemPage, props: (to) => ({ itemId: String(to.params.id) }) },
    ],
  });
  await router.push('/');
  const host = document.createElement('div');
  host.style.width = '1280px';
  document.body.append(host);
  const app = createApp({ render: () => h(RouterView) });
  app.use(pinia).use(router).mount(host);
  return {
    items,
    router,
    host,
    unmount: () => {
      app.unmount();
      host.remove();
    },
  };
}

/**
 * The page once its opening has played out: its enter animation has finished and the editor's
 * deferred re-render after mounting (two frames late) has run. Typing is measured from there.
 */
async function settled(): Promise<void> {
  await Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => undefined)));
  await nextFrame();
  await nextFrame();
  await nextFrame();
}

/** The page's editor content, once it is there (frames are waited for only when it is late). */
async function editorContent(host: HTMLElement): Promise<HTMLElement> {
  for (let i = 0; i < 200; i++) {
    await nextTick();
    const content = host.querySelector<HTMLElement>('.cvn-item-page__body .ProseMirror');
    if (content) return content;
    if (i > 2) await nextFrame();
  }
  throw new Error('the item page showed no body');
}

async function opening(): Promise<Measurement[]> {
  return withEngine('itemPage-open', async (engine) => {
    setEngine(engine);
    await bulkWrite(engine.ctx.db, 'items', [makeItem('long', { title: 'Release notes', body: longNote() })]);
    const shell = await mountShell();
    const samples: number[] = [];
    for (let run = 0; run < 12; run++) {
      await shell.router.push('/');
      await nextFrame();
      const start = performance.now();
      await shell.router.push('/item/long');
      const content = await editorContent(shell.host);
      // The first frame painted with the page: the next animation frame after it rendered.
      await nextFrame();
      const elapsed = performance.now() - start;
      check((content.textContent ?? '').length >= 9_000, 'the note is shown whole');
      if (run >= 2) samples.push(elapsed);
    }
    shell.unmount();
    return [
      within(
        ms(
          'itemPage.open.p50',
          'open an item with a 10k note to its first frame p50',
          quantile(samples, 0.5),
        ),
        OPEN_BUDGET_MS,
      ),
    ];
  });
}

async function titleTyping(): Promise<Measurement[]> {
  return withEngine('itemPage-title', async (engine) => {
    setEngine(engine);
    await seedMixedItems(engine.ctx.db, STORE_ITEMS - 1);
    await bulkWrite(engine.ctx.db, 'items', [makeItem('typed', { title: '' })]);
    const shell = await mountShell();
    check(shell.items.items.length >= STORE_ITEMS - 1, 'the store holds the items');
    await shell.router.push('/item/typed');
    await editorContent(shell.host);
    const field = shell.host.querySelector<HTMLTextAreaElement>('.cvn-item-page__title');
    check(field !== null, 'the title field is shown');
    field.focus();
    await settled();
    const longFrames: number[] = [];
    // Only frames that began once typing had begun: the frame that mounts the page ends after the
    // observer starts and is reported to it, but the page's opening has its own measurement.
    await nextFrame();
    const typingStart = performance.now();
    const observer =
      'PerformanceObserver' in window &&
      PerformanceObserver.supportedEntryTypes.includes('long-animation-frame')
        ? new PerformanceObserver((list) => {
            for (const entry of list.getEntries())
              if (entry.startTime >= typingStart) longFrames.push(entry.duration);
          })
        : null;
    observer?.observe({ type: 'long-animation-frame', buffered: false });
    const samples: number[] = [];
    let typed = '';
    for (let i = 0; i < TYPED; i++) {
      await nextFrame();
      typed += i % 7 === 6 ? ' x' : 'x';
      // A keystroke's share of its frame: the input handler, the store write's start, the render and its layout.
      const start = performance.now();
      field.value = typed;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await nextTick();
      field.getBoundingClientRect();
      samples.push(performance.now() - start);
      await nextFrame();
    }
    for (let i = 0; i < 200 && shell.items.byId.get('typed')?.title !== typed.trim(); i++) await nextFrame();
    observer?.disconnect();
    check(shell.items.byId.get('typed')?.title === typed.trim(), 'every keystroke reached the store');
    check(field.value === typed, 'the field kept every keystroke');
    shell.unmount();
    return [
      ...percentiles('itemPage.titleKeystroke', 'title keystroke to its frame, 2,000 items', samples).map(
        (m) => (m.id.endsWith('.p95') ? within(m, FRAME_MS) : m),
      ),
      within(
        count(
          'itemPage.titleLongFrames',
          'animation frames over 50 ms while typing the title',
          longFrames.filter((duration) => duration > LONG_FRAME_MS).length,
        ),
        0,
      ),
    ];
  });
}

export async function itemPage(report: Report): Promise<Measurement[]> {
  report('opening an item with a long note');
  const open = await opening();
  report('typing 50 characters into the title');
  const typed = await titleTyping();
  return [...open, ...typed];
}
