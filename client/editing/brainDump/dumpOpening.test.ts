import { describe, expect, it } from 'vitest';
import { INBOX_PLACE } from '../capture/captureTypes';
import type { BrainDumpDraft } from './brainDumpDraft';
import { openingState, type DumpSeed } from './dumpOpening';
import { knownPlace } from './knownPlace';
import type { CapturePlace, CaptureWhen } from '@shell';

const ROUTE: CapturePlace = { projectId: 'route', areaId: null };
const DRAFT_PLACE: CapturePlace = { projectId: 'p1', areaId: 'a1' };
const SEED_PLACE: CapturePlace = { projectId: null, areaId: 'a2' };
const TOMORROW: CaptureWhen = { day: '2026-03-11', evening: false, someday: false };
const SOMEDAY: CaptureWhen = { day: null, evening: false, someday: true };

const twoLines: BrainDumpDraft = {
  lines: [
    { id: 'd1', text: 'one' },
    { id: 'd2', text: 'two' },
  ],
  place: DRAFT_PLACE,
  when: TOMORROW,
};
const noLines: BrainDumpDraft = { lines: [], place: DRAFT_PLACE, when: TOMORROW };

describe('brain-dump opening', () => {
  it.each<[string, BrainDumpDraft, DumpSeed | null, string[], CapturePlace, CaptureWhen | null]>([
    [
      'a draft of two and a seed of one',
      twoLines,
      { lines: ['three'], place: SEED_PLACE },
      ['one', 'two', 'three', ''],
      SEED_PLACE,
      null,
    ],
    ['a draft alone keeps its place and when', twoLines, null, ['one', 'two', ''], DRAFT_PLACE, TOMORROW],
    [
      'a seed with its when',
      twoLines,
      { lines: ['x'], when: SOMEDAY },
      ['one', 'two', 'x', ''],
      DRAFT_PLACE,
      SOMEDAY,
    ],
    ['a seed without a place on an empty draft', noLines, { lines: ['x', 'y'] }, ['x', 'y', ''], ROUTE, null],
    ['nothing at all', noLines, null, [''], ROUTE, null],
    [
      'a seed ending in a blank line gets no second one',
      noLines,
      { lines: ['x', ''], when: null },
      ['x', ''],
      ROUTE,
      null,
    ],
  ])('%s', (_name, draft, seed, texts, place, when) => {
    const opened = openingState(draft, seed, ROUTE);
    expect(opened.lines.map((line) => line.text)).toEqual(texts);
    expect(new Set(opened.lines.map((line) => line.id)).size).toBe(texts.length);
    expect(opened.place).toEqual(place);
    expect(opened.when).toEqual(when);
  });
});

describe('the place a line may still go to', () => {
  const stores = { hasProject: (id: string) => id === 'p1', hasArea: (id: string) => id === 'a1' };

  it.each<[string, CapturePlace, CapturePlace]>([
    ['a live project', DRAFT_PLACE, DRAFT_PLACE],
    ['a deleted project', { projectId: 'gone', areaId: null }, { ...INBOX_PLACE }],
    ['a live project in a deleted area', { projectId: 'p1', areaId: 'gone' }, { ...INBOX_PLACE }],
    ['a deleted area', { projectId: null, areaId: 'gone' }, { ...INBOX_PLACE }],
    [
      'outside the Inbox',
      { inbox: false, projectId: null, areaId: null },
      { inbox: false, projectId: null, areaId: null },
    ],
    ['the Inbox', { ...INBOX_PLACE }, { ...INBOX_PLACE }],
  ])('%s', (_name, place, expected) => {
    expect(knownPlace(place, stores)).toEqual(expected);
  });
});
