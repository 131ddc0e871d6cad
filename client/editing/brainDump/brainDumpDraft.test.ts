import { ACCOUNT_STORAGE_KEY, userAccountKey, workspaceAccountKey } from '@core';
import { createMemoryStorage } from '@core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { INBOX_PLACE, type DumpLine } from '../capture/captureTypes';
import {
  BRAIN_DUMP_DRAFT_BASE_KEY,
  brainDumpDraftKey,
  loadBrainDumpDraft,
  saveBrainDumpDraft,
  type BrainDumpDraft,
} from './brainDumpDraft';

const PROJECT_PLACE = { projectId: 'p1', areaId: 'a1' };
const EVENING = { day: '2026-03-10', evening: true, someday: false };

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('brain-dump draft', () => {
  it('keeps the written lines with their own choices and the defaults, and drops blank lines', () => {
    const lines: DumpLine[] = [
      {
        id: 'l1',
        text: 'Купить хлеб завтра',
        when: EVENING,
        place: { ...INBOX_PLACE },
        type: 'note',
        priority: 'high',
      },
      { id: 'l2', text: '   ' },
      { id: 'l3', text: 'Call Ann', priority: null },
    ];
    saveBrainDumpDraft({ lines, place: PROJECT_PLACE, when: EVENING });
    expect(loadBrainDumpDraft()).toEqual({
      lines: [lines[0], lines[2]],
      place: PROJECT_PLACE,
      when: EVENING,
    });
  });

  it('removes the draft once no line holds text', () => {
    saveBrainDumpDraft({ lines: [{ id: 'l1', text: 'x' }], place: null, when: null });
    saveBrainDumpDraft({ lines: [{ id: 'l1', text: '' }], place: PROJECT_PLACE, when: null });
    expect(localStorage.getItem(BRAIN_DUMP_DRAFT_BASE_KEY)).toBeNull();
  });

  it.each<[string, string]>([
    ['not JSON', '{lines'],
    ['a list instead of an object', '[{"text":"a"}]'],
    ['lines that are not a list', '{"lines":"a"}'],
  ])('reads a stored value that is %s as no lines', (_name, stored) => {
    localStorage.setItem(BRAIN_DUMP_DRAFT_BASE_KEY, stored);
    expect(loadBrainDumpDraft()).toEqual({ lines: [], place: null, when: null });
  });

  it('takes only entries with a text, and only the choices it can read', () => {
    localStorage.setItem(
      BRAIN_DUMP_DRAFT_BASE_KEY,
      JSON.stringify({
        lines: [
          { id: 'l1', text: 'keep', priority: 'loud', place: { projectId: 7 }, when: 'tomorrow', type: 3 },
          { id: 'l2', text: 42 },
          null,
          { text: 'no id' },
        ],
        place: 'inbox',
        when: { day: '2026-03-11' },
      }),
    );
    const draft = loadBrainDumpDraft();
    expect(draft.lines[0]).toEqual({ id: 'l1', text: 'keep' });
    expect(draft.lines[1]).toMatchObject({ text: 'no id', id: expect.stringMatching(/^l[0-9a-z]+$/) });
    expect(draft.lines).toHaveLength(2);
    expect(draft.place).toBeNull();
    expect(draft.when).toEqual({ day: '2026-03-11', evening: false, someday: false });
  });

  it('keeps one draft per account, the anonymous one under the bare key', () => {
    const draftOf = (text: string): BrainDumpDraft => ({
      lines: [{ id: 'l1', text }],
      place: null,
      when: null,
    });
    saveBrainDumpDraft(draftOf('anonymous'));
    expect(brainDumpDraftKey()).toBe(BRAIN_DUMP_DRAFT_BASE_KEY);

    localStorage.setItem(ACCOUNT_STORAGE_KEY, userAccountKey('ann'));
    expect(loadBrainDumpDraft().lines).toEqual([]);
    saveBrainDumpDraft(draftOf('Ann’s'));

    localStorage.setItem(ACCOUNT_STORAGE_KEY, workspaceAccountKey('acme'));
    expect(loadBrainDumpDraft().lines).toEqual([]);

    localStorage.setItem(ACCOUNT_STORAGE_KEY, userAccountKey('ann'));
    expect(loadBrainDumpDraft().lines.map((line) => line.text)).toEqual(['Ann’s']);
    localStorage.removeItem(ACCOUNT_STORAGE_KEY);
    expect(loadBrainDumpDraft().lines.map((line) => line.text)).toEqual(['anonymous']);
  });

  it('ignores a storage that refuses reads and writes', () => {
    vi.stubGlobal('localStorage', createMemoryStorage({ refuseReads: true, refuseWrites: true }));
    expect(() =>
      saveBrainDumpDraft({ lines: [{ id: 'l1', text: 'x' }], place: null, when: null }),
    ).not.toThrow();
    expect(loadBrainDumpDraft().lines).toEqual([]);
  });
});
