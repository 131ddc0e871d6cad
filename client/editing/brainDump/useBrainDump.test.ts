import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick } from 'vue';
import { createItem, useItemsStore, type Item } from '@core';
import { createMemoryStorage, useStoreEngines, type TestEngine } from '@core/testing';
import type { DumpLine } from '../capture/captureTypes';
import { interpretDumpLine } from '../capture/dumpLines';
import { BRAIN_DUMP_DRAFT_BASE_KEY, loadBrainDumpDraft, saveBrainDumpDraft } from './brainDumpDraft';
import type { DumpSeed } from './dumpOpening';
import { createBrainDump, type BrainDumpDeps, type BrainDumpStore } from './useBrainDump';
import type { CapturePlace } from '@shell';

vi.mock('../capture/dumpLines', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../capture/dumpLines')>();
  return { ...actual, interpretDumpLine: vi.fn(actual.interpretDumpLine) };
});

/** Wednesday, 11 March 2026, 14:30 local time (the suite runs in Europe/Berlin). */
const NOW = new Date(2026, 2, 11, 14, 30);
const KEY = `${BRAIN_DUMP_DRAFT_BASE_KEY}:test`;
const makeEngine = useStoreEngines();
let scopes: ReturnType<typeof effectScope>[] = [];

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
});
afterEach(() => {
  for (const scope of scopes) scope.stop();
  scopes = [];
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.mocked(interpretDumpLine).mockClear();
});

interface Toast {
  message: string;
  action?: { label: string; run: () => void };
}

function setup(
  options: {
    seed?: DumpSeed;
    key?: string;
    projects?: string[];
    store?: Partial<BrainDumpStore>;
    focus?: BrainDumpDeps['focus'];
  } = {},
) {
  const engine = makeEngine() as TestEngine;
  const items = useItemsStore();
  const toasts: Toast[] = [];
  const close = vi.fn();
  const projects = new Set(options.projects ?? []);
  let seed = options.seed ?? null;
  const store: BrainDumpStore = {
    transaction: () => items.transaction(),
    create: (input, flags) => items.create(input, flags),
    setRecurrence: (id, rule, flags) => items.setRecurrence(id, rule, flags),
    latestUndoOrder: () => engine.bus.latestUndoOrder,
    undo: () => items.undo(),
    hasProject: (id) => projects.has(id),
    hasArea: () => false,
    ...options.store,
  };
  const deps: BrainDumpDeps = {
    store,
    addReminder: async () => undefined,
    activeWorkspaceId: () => null,
    trackUsage: () => undefined,
    showToast: (message, action) => toasts.push({ message, action }),
    texts: {
      added: (count, place) => `added ${count} to ${place}`,
      addedAll: (count) => `added ${count}`,
      saveFailed: () => 'save failed',
      cleared: () => 'cleared',
      undo: () => 'undo',
      restore: () => 'restore',
    },
    placeName: (place) => place.projectId ?? 'Inbox',
    takeSeed: () => {
      const taken = seed;
      seed = null;
      return taken;
    },
    routePlace: () => ({ inbox: true, projectId: null, areaId: null }),
    draftKey: () => options.key ?? KEY,
    close,
    focus: options.focus ?? (() => undefined),
    now: () => NOW,
  };
  const scope = effectScope();
  scopes.push(scope);
  const model = scope.run(() => createBrainDump(deps))!;
  const live = async () =>
    ((await engine.ctx.items.all()) as Item[])
      .filter((item) => !item.deletedAt)
      .sort((a, b) => (a.id < b.id ? -1 : 1));
  return { engine, items, model, toasts, close, live };
}

const texts = (lines: readonly DumpLine[]) => lines.map((line) => line.text);

function type(model: ReturnType<typeof setup>['model'], ...lines: string[]) {
  model.lines.value = lines.map((text, index) => ({ id: `l${index}`, text }));
}

describe('opening the brain dump', () => {
  it('puts the draft’s lines before the seed’s, ends in a blank line and takes the seed’s place', () => {
    saveBrainDumpDraft(
      {
        lines: [
          { id: 'a', text: 'one' },
          { id: 'b', text: 'two' },
        ],
        place: null,
        when: null,
      },
      KEY,
    );
    const place: CapturePlace = { projectId: 'p1', areaId: null };
    const { model } = setup({ seed: { lines: ['three'], place } });
    model.open();
    expect(texts(model.lines.value)).toEqual(['one', 'two', 'three', '']);
    expect(model.defaultPlace.value).toEqual(place);
    expect(model.count.value).toBe(3);
  });

  it('puts the caret after what was typed before the opening focus came', () => {
    saveBrainDumpDraft({ lines: [{ id: 'a', text: 'one' }], place: null, when: null }, KEY);
    const focus = vi.fn();
    const { model } = setup({ focus });
    model.open();
    const last = model.lines.value.at(-1)!;
    model.setText(last.id, 'P');
    vi.runOnlyPendingTimers();
    expect(focus).toHaveBeenCalledExactlyOnceWith({ id: last.id, caret: 1 });
  });

  it('keeps one draft per account key', async () => {
    const first = setup({ key: 'k:first' });
    first.model.open();
    type(first.model, 'private line');
    first.model.closed();
    const second = setup({ key: 'k:second' });
    second.model.open();
    expect(texts(second.model.lines.value)).toEqual(['']);
    expect(texts(loadBrainDumpDraft('k:first').lines)).toEqual(['private line']);
  });

  it('saves the draft 250 ms after the last change, and removes it once every line is blank', async () => {
    const { model } = setup();
    model.open();
    type(model, 'first');
    await nextTick();
    vi.advanceTimersByTime(200);
    type(model, 'first', 'second');
    await nextTick();
    vi.advanceTimersByTime(200);
    expect(loadBrainDumpDraft(KEY).lines).toEqual([]);
    vi.advanceTimersByTime(60);
    expect(texts(loadBrainDumpDraft(KEY).lines)).toEqual(['first', 'second']);
    type(model, '  ');
    await nextTick();
    vi.advanceTimersByTime(260);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('re-reads only the line that changed, and counts lines without reading them', async () => {
    const { model } = setup();
    model.open();
    type(model, 'one', 'two tomorrow', '   ', 'three');
    expect(model.count.value).toBe(3);
    expect(vi.mocked(interpretDumpLine)).not.toHaveBeenCalled();
    const readAll = () => model.lines.value.map((line) => model.readingOf(line));
    expect(readAll().map((reading) => reading?.input.title ?? null)).toEqual(['one', 'two', null, 'three']);
    vi.mocked(interpretDumpLine).mockClear();
    model.setText('l1', 'two today');
    expect(readAll()[1]?.when.day).toBe('2026-03-11');
    expect(vi.mocked(interpretDumpLine)).toHaveBeenCalledTimes(1);
    model.defaultWhen.value = { day: '2026-03-20', evening: false, someday: false };
    expect(readAll().map((reading) => reading?.when.day ?? null)).toEqual([
      '2026-03-20',
      '2026-03-11',
      null,
      '2026-03-20',
    ]);
  });
});

describe('adding all lines', () => {
  it('creates the lines in order as one step, then closes; the toast names the default place', async () => {
    const { model, live, toasts, close, engine } = setup();
    model.open();
    type(model, 'Buy milk', 'Call Ann tomorrow #family', 'Read daily', '');
    expect(await model.addAll()).toBe(true);
    const made = await live();
    expect(made.map((item) => item.title)).toEqual(['Buy milk', 'Call Ann', 'Read daily']);
    expect(made.every((item) => item.source === 'brain_dump')).toBe(true);
    expect(made[1]).toMatchObject({ tags: ['family'], scheduledFor: '2026-03-12' });
    expect(toasts).toEqual([{ message: 'added 3 to Inbox', action: expect.any(Object) }]);
    expect(close).toHaveBeenCalledTimes(1);
    expect(texts(model.lines.value)).toEqual(['']);
    expect(localStorage.getItem(KEY)).toBeNull();
    await engine.bus.undo();
    expect(await live()).toEqual([]);
  });

  it('reads a project gone from the stores as the Inbox', async () => {
    saveBrainDumpDraft(
      {
        lines: [{ id: 'a', text: 'Orphan', place: { projectId: 'gone', areaId: null } }],
        place: { projectId: 'gone-too', areaId: null },
        when: null,
      },
      KEY,
    );
    const { model, live } = setup({ projects: ['kept'] });
    model.open();
    model.lines.value = [...model.lines.value, { id: 'x', text: 'Default place' }];
    await model.addAll();
    const made = await live();
    expect(made.map((item) => [item.title, item.projectId ?? null])).toEqual([
      ['Orphan', null],
      ['Default place', null],
    ]);
    expect(made.every((item) => item.inbox !== false)).toBe(true);
  });

  it('on a failure keeps the lines not yet created, saves them and says so', async () => {
    let calls = 0;
    const { model, live, toasts, close, items } = setup({
      store: {
        create: (input, flags) => {
          calls += 1;
          return calls === 2 ? Promise.reject(new Error('disk full')) : items.create(input, flags);
        },
      },
    });
    model.open();
    type(model, 'one', 'two', 'three');
    expect(await model.addAll()).toBe(false);
    expect((await live()).map((item) => item.title)).toEqual(['one']);
    expect(texts(model.lines.value)).toEqual(['two', 'three']);
    expect(texts(loadBrainDumpDraft(KEY).lines)).toEqual(['two', 'three']);
    expect(toasts.map((toast) => toast.message)).toEqual(['save failed']);
    expect(close).not.toHaveBeenCalled();
    expect(model.adding.value).toBe(false);
  });

  it.each([
    ['right away removes all three', false, 0],
    ['after another write does nothing', true, 4],
  ])('the toast’s Undo %s', async (_name, writeBetween, left) => {
    const { model, live, toasts, engine } = setup();
    model.open();
    type(model, 'one', 'two', 'three');
    await model.addAll();
    if (writeBetween) await createItem(engine, { title: 'elsewhere' });
    toasts[0]?.action?.run();
    await vi.waitFor(async () => expect(await live()).toHaveLength(left));
  });

  it('counts only when a line has its own place', async () => {
    const { model, toasts } = setup({ projects: ['p1'] });
    model.open();
    model.lines.value = [
      { id: 'a', text: 'one', place: { projectId: 'p1', areaId: null } },
      { id: 'b', text: 'two' },
    ];
    await model.addAll();
    expect(toasts[0]?.message).toBe('added 2');
  });
});

describe('clearing', () => {
  it('brings back the old lines followed by the one typed since', () => {
    const { model, toasts } = setup();
    model.open();
    type(model, 'old one', 'old two', '');
    model.clear();
    expect(texts(model.lines.value)).toEqual(['']);
    expect(localStorage.getItem(KEY)).toBeNull();
    model.setText(model.lines.value[0]!.id, 'new');
    toasts[0]?.action?.run();
    expect(texts(model.lines.value)).toEqual(['old one', 'old two', 'new', '']);
    expect(texts(loadBrainDumpDraft(KEY).lines)).toEqual(['old one', 'old two', 'new']);
  });
});
