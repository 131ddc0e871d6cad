/**
 * Capture: reading a 500-line brain dump, a keystroke in its middle, a 500-line paste into it, and
 * typing Quick Add's title while a 10,000-character note sits in its editor. Each measurement
 * checks that the work it timed was done.
 */

import { createApp, h, nextTick, type App } from 'vue';
import { createPinia, setActivePinia } from 'pinia';
import type { Editor } from '@tiptap/core';
import { setEngine, type RichTextDoc } from '../../../../client/core/index';
import { captureHighlights } from '../../../../client/editing/capture/captureHighlights';
import { interpretDumpLine } from '../../../../client/editing/capture/dumpLines';
import type { DumpLine } from '../../../../client/editing/capture/captureTypes';
import { useI18n } from '../../../../client/i18n/index';
import BrainDump from '../../../../client/editing/brainDump/components/BrainDump.vue';
import QuickAdd from '../../../../client/editing/capture/components/QuickAdd.vue';
import { useOverlays } from '../../../../client/shell/index';
import { check, count, type Measurement, ms, percentiles, quantile, type Report, within, nextFrame } from '../measure';
import { benchEngine } from '../seed';

const FRAME_MS = 16;
const LONG_FRAME_MS = 50;
const LINES = 500;
const KEYSTROKES = 60;

const PHRASES = [
  'Позвонить маме завтра в 9 #семья',
  'Idea: a reading nook for the hall',
  'Купить хлеб когда-нибудь',
  'Pay the rent every month on the 1st #home',
  'Read the report tonight',
  'Вопрос: когда у нас отпуск? #работа',
  'Fix the bike next week',
  'Water the plants',
];

const dumpText = (i: number) => `${PHRASES[i % PHRASES.length]} ${i}`;
const dumpLines = (): DumpLine[] => Array.from({ length: LINES }, (_, i) => ({ id: `b${i}`, text: dumpText(i) }));


/**
 * Long animation frames from now on. The observer is also handed frames that ended just before it
 * started watching, so only frames that began after the call count.
 */
function longFrameWatch(): { stop: () => number[] } {
  const frames: number[] = [];
  const since = performance.now();
  const observer =
    'PerformanceObserver' in window && PerformanceObserver.supportedEntryTypes.includes('long-animation-frame')
      ? new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) if (entry.startTime >= since) frames.push(entry.duration);
        })
      : null;
  observer?.observe({ type: 'long-animation-frame', buffered: false });
  return {
    stop: () => {
      observer?.disconnect();
      return frames;
    },
  };
}

function readings(): Measurement[] {
  const { scheduleLabel } = useI18n();
  const defaults = { place: { inbox: true, projectId: null, areaId: null }, when: null };
  const lines = dumpLines();
  const samples: number[] = [];
  for (let run = 0; run < 12; run++) {
    const now = new Date();
    const start = performance.now();
    let marks = 0;
    let labels = 0;
    for (const line of lines) {
      const reading = interpretDumpLine(line, defaults, now);
      check(reading !== null, 'every line reads');
      const segments = captureHighlights(line.text, {
        type: reading.typePhrase,
        when: reading.words.whenPhrases,
        someday: reading.words.somedayPhrase,
      });
      marks += segments.filter((segment) => segment.kind).length;
      if (reading.when.day !== null) labels += scheduleLabel(reading.when.day).length > 0 ? 1 : 0;
    }
    const elapsed = performance.now() - start;
    check(marks >= LINES, 'the lines hold recognised phrases');
    check(labels > LINES / 4, 'dated lines have chip labels');
    if (run >= 2) samples.push(elapsed);
  }
  return [within(ms('capture.dumpReadings.p50', 'read, highlight and label a 500-line dump p50', quantile(samples, 0.5)), 50)];
}

function mount(component: unknown, props: Record<string, unknown>): { app: App; host: HTMLElement } {
  const host = document.createElement('div');
  document.body.append(host);
  const pinia = createPinia();
  setActivePinia(pinia);
  const app = createApp({ render: () => h(component as never, props) });
  app.use(pinia);
  app.mount(host);
  return { app, host };
}

async function until<T>(find: () => T | null, what: string): Promise<T> {
  for (let i = 0; i < 300; i++) {
    const found = find();
    if (found !== null) return found;
    await nextFrame();
  }
  throw new Error(`timed out waiting for ${what}`);
}

const lineInputs = () => [...document.querySelectorAll<HTMLInputElement>('[data-testid="dump-line"]')];

/** The number of lines the dump's list holds; rows out of view are not in the document. */
function dumpLineCount(): number {
  const row = document.querySelector('[role="listitem"][aria-setsize]');
  return row ? Number(row.getAttribute('aria-setsize')) : 0;
}

/** The input of the line at that position (1-based) when its row is rendered. */
const lineInput = (position: number) =>
  document.querySelector<HTMLInputElement>(`[role="listitem"][aria-posinset="${position}"] [data-testid="dump-line"]`);

function scrollParentOf(element: Element): HTMLElement {
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (['auto', 'scroll'].includes(getComputedStyle(node).overflowY)) return node;
  }
  throw new Error('the dump list has no scroll container');
}

/** Scrolls the dump, as a user would, until the line at that position is in view. */
async function scrollToLine(position: number): Promise<HTMLInputElement> {
  const scroller = scrollParentOf(document.querySelector('[role="listitem"]')!);
  for (let step = 0; step < 300; step++) {
    const view = scroller.getBoundingClientRect();
    const found = lineInput(position);
    const box = found?.getBoundingClientRect();
    if (found && box && box.top >= view.top && box.bottom <= view.bottom) {
      // The rows around the line follow the scroll in the next frames.
      await nextFrame();
      await nextFrame();
      return found;
    }
    if (box) scroller.scrollTop += box.top - (view.top + view.height / 2);
    else {
      const shown = [...document.querySelectorAll('[role="listitem"][aria-posinset]')].map((row) =>
        Number(row.getAttribute('aria-posinset')),
      );
      scroller.scrollTop += (Math.min(...shown) > position ? -1 : 1) * scroller.clientHeight;
    }
    await nextFrame();
  }
  throw new Error(`line ${position} never came into view`);
}

async function dumpKeystrokes(): Promise<Measurement[]> {
  useOverlays().brainDumpSeed = { lines: dumpLines().map((line) => line.text) };
  const { app, host } = mount(BrainDump, { open: true });
  await until(() => (dumpLineCount() > LINES ? true : null), 'the dump rows');
  const field = await scrollToLine(251);
  check(field.value === dumpText(250), 'line 251 holds the 251st seeded line');
  field.focus();
  const samples: number[] = [];
  for (let i = 0; i < KEYSTROKES; i++) {
    await nextFrame();
    // A keystroke's share of its frame: the input event, the re-read line, the render and layout.
    const start = performance.now();
    field.value += i % 5 === 4 ? ' ' : 'x';
    field.dispatchEvent(new InputEvent('input', { bubbles: true }));
    await nextTick();
    field.getBoundingClientRect();
    samples.push(performance.now() - start);
  }
  check(
    field.isConnected && lineInput(251) === field && field.value.length === dumpText(250).length + KEYSTROKES,
    'every keystroke landed in line 251',
  );
  app.unmount();
  host.remove();
  return percentiles('capture.dumpKeystroke', 'keystroke in line 250 of 500 to its frame', samples).map((m) =>
    m.id.endsWith('.p95') ? within(m, FRAME_MS) : m,
  );
}

async function dumpPaste(): Promise<Measurement[]> {
  const { t } = useI18n();
  const samples: number[] = [];
  const pasted = dumpLines()
    .map((line) => line.text)
    .join('\n');
  for (let run = 0; run < 6; run++) {
    localStorage.clear();
    useOverlays().brainDumpSeed = null;
    const { app, host } = mount(BrainDump, { open: true });
    const [blank] = await until(() => (lineInputs().length === 1 ? lineInputs() : null), 'the empty dump');
    await nextFrame();
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const start = performance.now();
    blank!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    await nextTick();
    const last = document.activeElement;
    check(dumpLineCount() === LINES && last === lineInput(LINES), 'the dump holds every pasted line, the last one focused');
    check((last as HTMLInputElement).value === dumpText(LINES - 1), 'the last line holds the last pasted text');
    check(document.querySelector('[data-testid="dump-add"]')?.textContent?.includes(t('brainDump.add', { count: LINES })) === true, 'every pasted line is read');
    const box = last!.getBoundingClientRect();
    const view = scrollParentOf(last!).getBoundingClientRect();
    check(box.top >= view.top && box.bottom <= view.bottom, 'the focused last line is in view');
    await nextFrame();
    const elapsed = performance.now() - start;
    app.unmount();
    host.remove();
    if (run >= 1) samples.push(elapsed);
  }
  return [within(ms('capture.dumpPaste.p50', 'a 500-line paste into the dump until it paints p50', quantile(samples, 0.5)), 200)];
}

function longNote(): RichTextDoc {
  const sentence = 'The quick brown fox jumps over the lazy dog while the team plans the release. ';
  return {
    type: 'doc',
    content: Array.from({ length: 128 }, (_, i) => ({
      type: 'paragraph',
      content: [{ type: 'text', text: `${i + 1}. ${sentence}` }],
    })),
  } as RichTextDoc;
}

async function quickAddTyping(): Promise<Measurement[]> {
  const { app, host } = mount(QuickAdd, { open: true, context: {} });
  const editorDom = await until(
    () => document.querySelector<HTMLElement & { editor?: Editor }>('.quick-add__notes .ProseMirror'),
    'the notes editor',
  );
  const editor = await until(() => editorDom.editor ?? null, 'the editor instance');
  editor.commands.setContent(longNote(), { emitUpdate: true });
  check(editor.state.doc.textContent.length >= 10_000, 'the note holds 10,000 characters');
  const title = document.querySelector<HTMLInputElement>('.quick-add__title')!;
  title.focus();
  // The note's first layout and paint belong to loading it, not to typing.
  await nextFrame();
  await nextFrame();
  const watchFrames = longFrameWatch();
  const samples: number[] = [];
  for (let i = 0; i < KEYSTROKES; i++) {
    await nextFrame();
    const start = performance.now();
    title.value += i % 6 === 5 ? ' ' : 'y';
    title.dispatchEvent(new InputEvent('input', { bubbles: true }));
    await nextTick();
    title.getBoundingClientRect();
    samples.push(performance.now() - start);
  }
  await nextFrame();
  const frames = watchFrames.stop();
  check(title.value.length === KEYSTROKES, 'every keystroke landed in the title');
  app.unmount();
  host.remove();
  return [
    ...percentiles('capture.quickAddKeystroke', 'Quick Add title keystroke with a 10k note to its frame', samples).map(
      (m) => (m.id.endsWith('.p95') ? within(m, FRAME_MS) : m),
    ),
    within(
      count(
        'capture.quickAddLongFrames',
        'animation frames over 50 ms while typing the title',
        frames.filter((duration) => duration > LONG_FRAME_MS).length,
      ),
      0,
    ),
  ];
}

export async function capture(report: Report): Promise<Measurement[]> {
  const engine = benchEngine('capture');
  setEngine(engine);
  try {
    await engine.ctx.db.open();
    report('reading a 500-line dump');
    const read = readings();
    report('typing in line 250');
    const keys = await dumpKeystrokes();
    report('pasting 500 lines');
    const paste = await dumpPaste();
    report('typing the Quick Add title over a long note');
    const quick = await quickAddTyping();
    return [...read, ...keys, ...paste, ...quick];
  } finally {
    await engine.drop();
  }
}
