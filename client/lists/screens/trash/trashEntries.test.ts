import { describe, expect, it } from 'vitest';
import { useI18n } from '@i18n';
import { dayTitle } from '@shell';
import { trashDays, trashEntryTarget, trashKindKey, type TrashEntry } from './trashEntries';

const { t } = useI18n();

function entry(extra: Partial<TrashEntry>): TrashEntry {
  return { key: 'items:x', table: 'items', id: 'x', title: 'x', deletedAt: '', alsoItems: 0, ...extra };
}

describe('trash day sections', () => {
  it('splits by the local day of deletion and titles today, yesterday and another year', () => {
    const now = new Date(2026, 11, 16, 9, 0);
    const at = (year: number, month: number, day: number, hour: number) =>
      new Date(year, month, day, hour).toISOString();
    const days = trashDays(
      [
        entry({ id: 'a', deletedAt: at(2026, 11, 16, 0) }),
        entry({ id: 'b', deletedAt: at(2026, 11, 15, 23) }),
        entry({ id: 'c', deletedAt: at(2026, 11, 15, 1) }),
        entry({ id: 'd', deletedAt: at(2025, 2, 4, 12) }),
      ],
      (day) => dayTitle(day, t, 'en', now),
    );
    expect(days.map((day) => [day.title, day.entries.map((one) => one.id)])).toEqual([
      [t('datetime.today'), ['a']],
      [t('datetime.yesterday'), ['b', 'c']],
      ['Tuesday, March 4, 2025', ['d']],
    ]);
  });
});

describe('trash entry kinds and places', () => {
  it.each([
    [entry({ table: 'items', itemType: 'idea' }), 'itemType.idea', { kind: 'item', id: 'x' }],
    [entry({ table: 'items' }), 'trash.item', { kind: 'item', id: 'x' }],
    [entry({ table: 'projects' }), 'trash.project', { kind: 'project', id: 'x' }],
    [entry({ table: 'areas' }), 'trash.area', { kind: 'area', id: 'x' }],
    [entry({ table: 'headings', projectId: 'p1' }), 'trash.heading', { kind: 'project', id: 'p1' }],
    [entry({ table: 'headings' }), 'trash.heading', undefined],
    [entry({ table: 'comments', itemId: 'i1' }), 'trash.comment', { kind: 'item', id: 'i1' }],
    [entry({ table: 'attachments' }), 'trash.file', undefined],
  ])('%o reads %s and opens %o', (one, kindKey, target) => {
    expect(trashKindKey(one)).toBe(kindKey);
    expect(trashEntryTarget(one)).toEqual(target);
  });
});
