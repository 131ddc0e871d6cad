import { describe, expect, it } from 'vitest';
import type { CaptureContext, CaptureParse } from './captureTypes';
import { captureToItemInput, parseCaptureText, placeFields } from './captureParse';
import type { CapturePlace } from '@shell';

/** Wednesday, 11 March 2026, 14:30 local time (the suite runs in Europe/Berlin). */
const NOW = new Date(2026, 2, 11, 14, 30);
const TODAY = '2026-03-11';
const TOMORROW = '2026-03-12';
const at = (day: number, hours: number): string => new Date(2026, 2, day, hours, 0).toISOString();

describe('parseCaptureText', () => {
  it.each<[string, string, { schedule?: boolean }, Partial<CaptureParse>]>([
    [
      'a day, a time and a tag',
      'Позвонить маме завтра в 9 #семья',
      {},
      {
        title: 'Позвонить маме',
        tags: ['семья'],
        day: TOMORROW,
        remindAt: at(12, 9),
        whenPhrases: ['завтра', 'в 9'],
        someday: false,
      },
    ],
    [
      'someday wins over a date, which stays in the title',
      'когда-нибудь выучить испанский завтра',
      {},
      {
        title: 'выучить испанский завтра',
        someday: true,
        somedayPhrase: 'когда-нибудь',
        day: null,
        remindAt: null,
        whenPhrases: [],
      },
    ],
    [
      'schedule off leaves every word but the tags in the title',
      'Позвонить маме завтра в 9 #семья',
      { schedule: false },
      { title: 'Позвонить маме завтра в 9', tags: ['семья'], day: null, remindAt: null, whenPhrases: [] },
    ],
    [
      'schedule off reads no someday word either',
      'когда-нибудь выучить испанский',
      { schedule: false },
      { title: 'когда-нибудь выучить испанский', someday: false, somedayPhrase: null },
    ],
    [
      'a repeat',
      'Зарядка каждый день',
      {},
      { title: 'Зарядка', day: TODAY, recurrence: { freq: 'daily' }, remindAt: null },
    ],
    ['the evening', 'Кино сегодня вечером', {}, { title: 'Кино', day: TODAY, evening: true }],
    [
      'English phrases, in the order found',
      'Meet Ann tomorrow at 5pm every week',
      {},
      {
        title: 'Meet Ann',
        day: TOMORROW,
        time: { hours: 17, minutes: 0 },
        remindAt: at(12, 17),
        whenPhrases: ['every week', 'tomorrow', 'at 5pm'],
      },
    ],
    [
      'a lone someday word is a title, not a schedule',
      'когда-нибудь',
      {},
      { title: 'когда-нибудь', someday: false, day: null },
    ],
    [
      'nothing to read',
      'Купить хлеб',
      {},
      {
        title: 'Купить хлеб',
        tags: [],
        day: null,
        evening: false,
        someday: false,
        time: null,
        remindAt: null,
        recurrence: null,
        whenPhrases: [],
        somedayPhrase: null,
      },
    ],
  ])('%s', (_name, text, options, expected) => {
    expect(parseCaptureText(text, NOW, options)).toMatchObject(expected);
  });
});

/** The input for `text` typed into a list with `context`. */
function inputFor(text: string, context: CaptureContext): ReturnType<typeof captureToItemInput> {
  return captureToItemInput(parseCaptureText(text, NOW), context, text, NOW);
}

describe('captureToItemInput', () => {
  it.each<[string, string, CaptureContext, Record<string, unknown>]>([
    [
      'the Today list gives today',
      'Кино',
      { today: true },
      { title: 'Кино', type: 'task', scheduledFor: TODAY },
    ],
    [
      'the evening list gives this evening',
      'Кино',
      { evening: true },
      { scheduledFor: TODAY, evening: true },
    ],
    ['a list day is used as it is', 'Кино', { scheduledFor: TOMORROW }, { scheduledFor: TOMORROW }],
    ['a parsed day beats the Today list', 'Кино завтра', { today: true }, { scheduledFor: TOMORROW }],
    [
      'a parsed day drops the evening of the list',
      'Кино завтра',
      { evening: true },
      { scheduledFor: TOMORROW },
    ],
    ['a parsed day beats someday of the list', 'Кино завтра', { someday: true }, { scheduledFor: TOMORROW }],
    ['the Someday list without a day', 'Кино', { someday: true }, { someday: true }],
    ['a someday word beats the Today list', 'когда-нибудь Кино', { today: true }, { someday: true }],
    ['inbox without a day', 'Кино', { inbox: true }, { inbox: true }],
    ['inbox false is kept without a day', 'Кино', { inbox: false }, { inbox: false }],
    ['no inbox with a parsed day', 'Кино завтра', { inbox: true }, { scheduledFor: TOMORROW }],
    ['no inbox with someday', 'когда-нибудь Кино', { inbox: true }, { someday: true }],
    ['no inbox with a list day', 'Кино', { inbox: true, today: true }, { scheduledFor: TODAY }],
    ['a heading only with a project', 'Кино', { headingId: 'h1', areaId: 'a1' }, { areaId: 'a1' }],
    [
      'a heading with its project',
      'Кино',
      { projectId: 'p1', headingId: 'h1' },
      { projectId: 'p1', headingId: 'h1' },
    ],
    [
      'list tags first, then new parsed tags',
      'Кино #work #new #NEW',
      { tags: ['Work', 'home'] },
      { title: 'Кино', tags: ['Work', 'home', 'new'] },
    ],
    ['the type of the list wins', 'Кино?', { type: 'note' }, { title: 'Кино?', type: 'note' }],
    ['the type the words give', 'Кино?', {}, { title: 'Кино?', type: 'question' }],
    [
      'the type of the whole text, date words included',
      'завтра как дела у мамы',
      {},
      { title: 'как дела у мамы', type: 'task', scheduledFor: TOMORROW },
    ],
    ['the priority of the list', 'Кино', { priority: 'high' }, { priority: 'high' }],
  ])('%s', (_name, text, context, expected) => {
    expect(inputFor(text, context)).toEqual({ title: 'Кино', type: 'task', ...expected });
  });

  it.each<[string, CaptureContext, string[]]>([
    [
      'Плавать завтра #b',
      {
        parentId: 'x1',
        areaId: 'a1',
        headingId: 'h1',
        projectId: 'p1',
        priority: 'high',
        tags: ['a'],
        type: 'idea',
        inbox: false,
        state: 'todo',
      },
      [
        'state',
        'title',
        'type',
        'tags',
        'scheduledFor',
        'priority',
        'projectId',
        'headingId',
        'areaId',
        'parentId',
      ],
    ],
    [
      'Кино',
      { evening: true, state: 'todo', inbox: true },
      ['state', 'title', 'type', 'scheduledFor', 'evening'],
    ],
    ['когда-нибудь Кино', { inbox: true }, ['title', 'type', 'someday']],
    ['Кино', { inbox: true, projectId: null, areaId: null }, ['inbox', 'title', 'type']],
  ])('%j in %j gives the members in order %j', (text, context, keys) => {
    expect(Object.keys(inputFor(text, context))).toEqual(keys);
  });
});

describe('placeFields', () => {
  it.each<[CapturePlace, Record<string, unknown>]>([
    [
      { projectId: 'p1', areaId: 'a1' },
      { projectId: 'p1', areaId: 'a1' },
    ],
    [
      { projectId: 'p1', areaId: null },
      { projectId: 'p1', areaId: null },
    ],
    [{ projectId: null, areaId: 'a1' }, { areaId: 'a1' }],
    [{ inbox: false, projectId: null, areaId: null }, { inbox: false }],
    [{ inbox: true, projectId: null, areaId: null }, {}],
    [{ projectId: null, areaId: null }, {}],
  ])('%j gives %j', (place, expected) => {
    expect(placeFields(place)).toEqual(expected);
  });
});
