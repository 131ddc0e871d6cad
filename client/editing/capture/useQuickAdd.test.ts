import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope } from 'vue';
import {
  itemWriter,
  setEngine,
  type AttachmentService,
  type Item,
  type ItemWriter,
  type NewItemInput,
  type RichTextDoc,
} from '@core';
import { createMemoryStorage, useTestEngines, type TestEngine } from '@core/testing';
import { captureToItemInput, parseCaptureText } from './captureParse';
import { INBOX_PLACE } from './captureTypes';
import { interpretDumpLine, newDumpLine } from './dumpLines';
import { reminderWriter } from './reminderWriter';
import { createQuickAdd, type QuickAddDeps } from './useQuickAdd';
import type { AddContext, BrainDumpSeed } from '@shell';

/** Wednesday, 11 March 2026, 14:30 local time (the suite runs in Europe/Berlin). */
const NOW = new Date(2026, 2, 11, 14, 30);
const TODAY = '2026-03-11';
const TOMORROW = '2026-03-12';
const NO_SERVICE = {} as AttachmentService;

const makeEngine = useTestEngines();
let scopes: ReturnType<typeof effectScope>[] = [];

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
});
afterEach(() => {
  for (const scope of scopes) scope.stop();
  scopes = [];
  vi.unstubAllGlobals();
});

interface Setup {
  engine: TestEngine;
  shared: TestEngine;
  /** The own database's writer, whose writes a case may make fail. */
  writer: ItemWriter;
  model: ReturnType<typeof createQuickAdd>;
  close: ReturnType<typeof vi.fn>;
  dumps: BrainDumpSeed[];
  created: string[][];
  live: () => Promise<Item[]>;
  reminders: () => Promise<{ itemId: string; at: string }[]>;
}

function setup(context: AddContext = {}, overrides: Partial<QuickAddDeps> = {}): Setup {
  const engine = setEngine(makeEngine()) as TestEngine;
  const shared = makeEngine();
  const writer = itemWriter(engine);
  const sharedWriter = itemWriter(shared);
  const close = vi.fn();
  const dumps: BrainDumpSeed[] = [];
  const created: string[][] = [];
  const scope = effectScope();
  scopes.push(scope);
  const model = scope.run(() =>
    createQuickAdd({
      context: () => context,
      ownWriter: writer,
      writableScopeIds: () => ['w-team'],
      targets: {
        own: () => ({ engine, writer, attachments: NO_SERVICE }),
        shared: () => ({ engine: shared, writer: sharedWriter, attachments: NO_SERVICE }),
      },
      activeWorkspaceId: () => null,
      addReminder: reminderWriter(),
      trackItemCreated: (type, via) => created.push([type, via]),
      trackUsage: () => undefined,
      openBrainDump: (seed) => dumps.push(seed),
      close,
      now: () => NOW,
      ...overrides,
    }),
  )!;
  model.open();
  const live = async () => (await engine.ctx.items.all()).filter((item) => !item.deletedAt);
  const reminders = async () => (await engine.ctx.reminders.all()).filter((entry) => !entry.deletedAt);
  return { engine, shared, writer, model, close, dumps, created, live, reminders };
}

const localAt = (day: number, hours: number) => new Date(2026, 2, day, hours, 0).toISOString();

describe('saving from Quick Add', () => {
  it.each<[string, AddContext, (s: Setup) => void, Partial<Item>, number]>([
    [
      'a day, a time and a tag give the item and one personal reminder',
      {},
      (s) => (s.model.text.value = 'Позвонить маме завтра в 9 #семья'),
      { title: 'Позвонить маме', tags: ['семья'], scheduledFor: TOMORROW },
      1,
    ],
    [
      'a day picked by hand keeps the words in the title and writes no reminder',
      {},
      (s) => {
        s.model.pickDay(TODAY);
        s.model.text.value = 'Позвонить маме завтра в 9';
      },
      { title: 'Позвонить маме завтра в 9', scheduledFor: TODAY },
      0,
    ],
    [
      'someday switched off leaves its word in the title',
      {},
      (s) => {
        s.model.text.value = 'Купить хлеб когда-нибудь';
        expect(s.model.effectiveSomeday.value).toBe(true);
        s.model.toggleSomeday();
      },
      { title: 'Купить хлеб когда-нибудь' },
      0,
    ],
    [
      'someday from the date popover keeps the typed day in the title',
      {},
      (s) => {
        s.model.text.value = 'Learn Spanish tomorrow';
        s.model.pickSomeday();
      },
      { title: 'Learn Spanish tomorrow', someday: true },
      0,
    ],
    [
      'context tags come first, typed ones follow without a second spelling',
      { tags: ['Work'], projectId: 'p1', headingId: 'h1' },
      (s) => (s.model.text.value = 'Draft plan #work #ideas'),
      { title: 'Draft plan', tags: ['Work', 'ideas'], projectId: 'p1', headingId: 'h1' },
      0,
    ],
  ])('%s', async (_name, context, act, expected, reminderCount) => {
    const s = setup(context);
    act(s);
    expect(await s.model.save(false)).toBe(true);
    const items = await s.live();
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject(expected);
    if (!('someday' in expected)) expect(items[0]?.someday).toBeFalsy();
    const reminders = await s.reminders();
    expect(reminders).toHaveLength(reminderCount);
    if (reminderCount) expect(reminders[0]).toMatchObject({ itemId: items[0]?.id, at: localAt(12, 9) });
    expect(s.created).toEqual([[items[0]?.type, 'quick_add']]);
    expect(s.close).toHaveBeenCalledTimes(1);
  });

  it('writes the repeat in the capture, so one undo takes both away', async () => {
    const s = setup();
    s.model.text.value = 'Зарядка каждый день';
    await s.model.save(false);
    const [item] = await s.live();
    expect(item?.recurrence).toMatchObject({ freq: 'daily' });
    await s.engine.bus.undo();
    expect(await s.live()).toEqual([]);
    expect(s.engine.bus.canUndo).toBe(false);
  });

  it('with create more, resets to the context and keeps the chosen destination', async () => {
    const s = setup({ priority: 'high', today: true });
    s.model.chooseDestination({ projectId: 'p2', areaId: 'a1', sharedScopeId: null });
    s.model.choosePriority('low');
    s.model.text.value = 'First';
    expect(await s.model.save(true)).toBe(true);
    expect(s.close).not.toHaveBeenCalled();
    expect(s.model.text.value).toBe('');
    expect(s.model.priority.value).toBe('high');
    expect(s.model.pickedDay.value).toBe(TODAY);
    expect(s.model.destination.value).toMatchObject({ projectId: 'p2', areaId: 'a1' });
    s.model.text.value = 'Second';
    await s.model.save(true);
    expect((await s.live()).map((item) => [item.title, item.projectId, item.priority])).toEqual([
      ['First', 'p2', 'low'],
      ['Second', 'p2', 'high'],
    ]);
  });

  it('retries a failed save into the same item, with the second save’s fields and one reminder', async () => {
    const s = setup();
    vi.spyOn(s.writer, 'setRecurrence').mockRejectedValueOnce(new Error('disk full'));
    s.model.text.value = 'Зарядка каждый день в 7 утра';
    expect(await s.model.save(false)).toBe(false);
    expect(s.model.saveFailed.value).toBe(true);
    expect(s.close).not.toHaveBeenCalled();
    s.model.choosePriority('urgent');
    expect(await s.model.save(false)).toBe(true);
    const items = await s.live();
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ title: 'Зарядка', priority: 'urgent', recurrence: { freq: 'daily' } });
    expect(await s.reminders()).toHaveLength(1);
    expect(s.created).toHaveLength(1);
  });
});

const emptyNotes: RichTextDoc = { type: 'doc', content: [{ type: 'paragraph' }, { type: 'paragraph' }] };
const textNotes: RichTextDoc = {
  type: 'doc',
  content: [{ type: 'paragraph', content: [{ type: 'text', text: 'More' }] }],
};

describe('asking before closing', () => {
  it.each<[string, AddContext, (s: Setup) => void, boolean]>([
    ['an untouched dialog', {}, () => undefined, false],
    [
      'a dialog opened with a context, unchanged',
      { priority: 'high', projectId: 'p1', title: '' },
      () => undefined,
      false,
    ],
    ['only a priority chosen', {}, (s) => s.model.choosePriority('low'), true],
    ['notes of empty paragraphs', {}, (s) => (s.model.notes.value = emptyNotes), false],
    ['notes with text', {}, (s) => (s.model.notes.value = textNotes), true],
    ['blank text', {}, (s) => (s.model.text.value = '   '), false],
    ['a hand-picked day', {}, (s) => s.model.pickDay(TOMORROW), true],
  ])('%s', (_name, context, act, asks) => {
    const s = setup(context);
    act(s);
    s.model.askToClose();
    expect(s.model.discardAsked.value).toBe(asks);
    expect(s.close).toHaveBeenCalledTimes(asks ? 0 : 1);
  });

  it('does not write notes of empty paragraphs', async () => {
    const s = setup();
    s.model.text.value = 'Plain';
    s.model.notes.value = emptyNotes;
    await s.model.save(false);
    expect((await s.live())[0]?.body).toBeUndefined();
  });
});

describe('the destination and the reminder’s workspace', () => {
  it('ignores a workspace the user is only a guest in', () => {
    const s = setup({ projectId: 'p1' });
    s.model.chooseDestination({ projectId: null, areaId: null, sharedScopeId: 'w-guest' });
    expect(s.model.destination.value).toMatchObject({ projectId: 'p1', sharedScopeId: null });
  });

  it.each([
    ['none chosen, the active company workspace', null, 'w:company'],
    ['a shared workspace chosen', 'w-team', 'w-team'],
  ])('binds the reminder to %s', async (_name, sharedScopeId, expected) => {
    const addReminder = vi.fn(async () => undefined);
    const s = setup({}, { addReminder, activeWorkspaceId: () => 'w:company' });
    if (sharedScopeId) s.model.chooseDestination({ projectId: null, areaId: null, sharedScopeId });
    s.model.text.value = 'Standup tomorrow at 10';
    await s.model.save(false);
    expect(addReminder).toHaveBeenCalledWith(expect.any(String), expected, localAt(12, 10));
    const written = sharedScopeId ? s.shared : s.engine;
    expect((await written.ctx.items.all()).map((item) => item.title)).toEqual(['Standup']);
  });
});

describe('a paste of several lines', () => {
  it.each<[string, AddContext, (s: Setup) => void, boolean]>([
    ['goes to the brain dump', {}, () => undefined, true],
    ['stays for a subtask', { parentId: 'i9' }, () => undefined, false],
    [
      'stays with a shared workspace',
      {},
      (s) => s.model.chooseDestination({ projectId: null, areaId: null, sharedScopeId: 'w-team' }),
      false,
    ],
    ['stays with notes', {}, (s) => (s.model.notes.value = textNotes), false],
  ])('%s', (_name, context, act, handed) => {
    const s = setup(context);
    act(s);
    s.model.text.value = 'abcd';
    expect(s.model.pasteIntoTitle('one\ntwo\nthree', { start: 2, end: 2 })).toBe(handed);
    if (!handed) {
      expect(s.dumps).toEqual([]);
      expect(s.close).not.toHaveBeenCalled();
      return;
    }
    expect(s.dumps).toEqual([
      {
        lines: ['abone', 'two', 'threecd'],
        place: { inbox: true, projectId: null, areaId: null },
        when: null,
      },
    ]);
    expect(s.model.text.value).toBe('');
    expect(s.close).toHaveBeenCalledTimes(1);
  });

  it('hands over the picked day as a date key and the place, never the typed date', () => {
    const s = setup({ projectId: 'p1', areaId: 'a1' });
    s.model.pickDay(new Date(2026, 2, 20).toISOString());
    s.model.text.value = 'tomorrow ';
    s.model.pasteIntoTitle('x\ny', { start: 9, end: 9 });
    expect(s.dumps[0]).toEqual({
      lines: ['tomorrow x', 'y'],
      place: { projectId: 'p1', areaId: 'a1' },
      when: { day: '2026-03-20', evening: false, someday: false },
    });
  });

  it('lets a single line paste through', () => {
    const s = setup();
    expect(s.model.pasteIntoTitle('one line', { start: 0, end: 0 })).toBe(false);
    expect(s.dumps).toEqual([]);
  });
});

describe('discarding', () => {
  it('after a failed save removes the item and leaves no undo step', async () => {
    const s = setup();
    vi.spyOn(s.writer, 'setRecurrence').mockRejectedValueOnce(new Error('disk full'));
    s.model.text.value = 'Зарядка каждый день';
    await s.model.save(false);
    expect(await s.live()).toHaveLength(1);
    s.model.askToClose();
    expect(await s.model.discard()).toBe(true);
    expect(await s.live()).toEqual([]);
    expect(s.engine.bus.canUndo).toBe(false);
    expect(s.close).toHaveBeenCalledTimes(1);
  });

  it('locks after a failure until a second confirm succeeds', async () => {
    const s = setup();
    vi.spyOn(s.writer, 'setRecurrence').mockRejectedValueOnce(new Error('disk full'));
    s.model.text.value = 'Зарядка каждый день';
    await s.model.save(false);
    vi.spyOn(s.writer, 'remove').mockRejectedValueOnce(new Error('locked'));
    s.model.askToClose();
    expect(await s.model.discard()).toBe(false);
    expect(s.model.discardFailed.value).toBe(true);
    expect(s.model.busy.value).toBe(true);
    s.model.askToClose();
    s.model.cancelDiscard();
    expect(s.model.discardAsked.value).toBe(true);
    expect(await s.model.discard()).toBe(true);
    expect(await s.live()).toEqual([]);
  });

  it('after a failure can be closed, keeping what was created', async () => {
    const s = setup();
    vi.spyOn(s.writer, 'setRecurrence').mockRejectedValueOnce(new Error('disk full'));
    s.model.text.value = 'Зарядка каждый день';
    await s.model.save(false);
    vi.spyOn(s.writer, 'remove').mockRejectedValueOnce(new Error('locked'));
    await s.model.discard();
    s.model.closeAfterFailedDiscard();
    expect(s.close).toHaveBeenCalledTimes(1);
    expect(await s.live()).toHaveLength(1);
    expect(s.model.busy.value).toBe(false);
  });
});

/** The members of a new item that the capture words decide, with their defaults filled in. */
function readAs(item: Partial<NewItemInput>) {
  return {
    title: item.title,
    type: item.type,
    tags: item.tags ?? [],
    scheduledFor: item.scheduledFor ?? null,
    someday: item.someday === true,
    evening: item.evening === true,
  };
}

describe('Quick Add, the list composer and the brain dump read a phrase alike', () => {
  it.each([
    'Позвонить маме завтра в 9 #семья',
    'Call mum tomorrow at 5pm #family',
    'когда-нибудь выучить испанский',
    'Кино сегодня вечером',
    'Зарядка каждый день',
    'Meet Ann next friday every week',
    'Купить хлеб',
  ])('«%s»', async (phrase) => {
    const s = setup();
    s.model.text.value = phrase;
    const composer = parseCaptureText(phrase, NOW);
    const dump = interpretDumpLine(newDumpLine(phrase), { place: { ...INBOX_PLACE }, when: null }, NOW)!;
    expect([s.model.reading.value.remindAt, dump.remindAt]).toEqual([composer.remindAt, composer.remindAt]);
    expect([s.model.reading.value.recurrence, dump.recurrence]).toEqual([
      composer.recurrence,
      composer.recurrence,
    ]);
    expect(await s.model.save(false)).toBe(true);
    const [saved] = await s.live();
    const expected = readAs(captureToItemInput(composer, {}, phrase, NOW));
    expect(readAs(saved!)).toEqual(expected);
    expect(readAs(dump.input)).toEqual(expected);
  });
});
