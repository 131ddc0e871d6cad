import { describe, expect, it, vi } from 'vitest';
import { PhPlus } from '@phosphor-icons/vue';
import { prepareCommands, RESULT_LIMIT, rankCommands, type PaletteCommand } from './rank';
import * as search from './search';

const entry = (id: string, label: string, extra: Partial<PaletteCommand> = {}): PaletteCommand => ({
  id,
  label,
  icon: PhPlus,
  run: () => undefined,
  ...extra,
});
const ids = (list: readonly PaletteCommand[]) => list.map((command) => command.id);

describe('rankCommands', () => {
  const actions = [entry('a:new', 'New task'), entry('a:inbox', 'Inbox'), entry('a:settings', 'Settings')];

  it('an empty query lists the actions in order and never reads the entries', () => {
    const entries = vi.fn(() => [entry('project:1', 'Inbox zero')]);
    expect(ids(rankCommands('  ', actions, entries))).toEqual(['a:new', 'a:inbox', 'a:settings']);
    expect(entries).not.toHaveBeenCalled();
  });

  it('an action beats an exact project name, and actions sort among themselves', () => {
    const result = rankCommands('inbox', actions, () => [entry('project:1', 'inbox')]);
    expect(ids(result)).toEqual(['a:inbox', 'project:1']);
    expect(ids(rankCommands('set', [entry('a:x', 'Reset all'), entry('a:s', 'Settings')], () => []))).toEqual(
      ['a:s', 'a:x'],
    );
  });

  it('text-only hits score 100: after labels below 100, before a label first matching at 100 or later', () => {
    const late = `${'x'.repeat(100)}invoice`;
    const result = rankCommands('invoice', [], () => [
      entry('item:late', late),
      entry('item:text', 'Pay', { searchText: 'the invoice from March' }),
      entry('settings:k', 'Billing', { keywords: 'invoice receipts' }),
      entry('item:label', 'Send invoice'),
      entry('item:none', 'Pay', { searchText: 'nothing here' }),
    ]);
    expect(ids(result)).toEqual(['item:label', 'item:text', 'settings:k', 'item:late']);
  });

  it('equal scores keep the source order', () => {
    const result = rankCommands('ab', [], () => [entry('3', 'ab'), entry('1', 'ab'), entry('2', 'ab')]);
    expect(ids(result)).toEqual(['3', '1', '2']);
  });

  it('every word must be in the text for a text-only hit, and the label may take the words in any place', () => {
    const note = entry('item:1', 'Call', { searchText: 'plumber note receipt.pdf' });
    expect(ids(rankCommands('plumber receipt', [], () => [note]))).toEqual(['item:1']);
    expect(ids(rankCommands('plumber garden', [], () => [note]))).toEqual([]);
  });

  it('keeps 40 rows and makes excerpts only for them', () => {
    const excerpt = vi.spyOn(search, 'excerptFrom');
    const many = Array.from({ length: 100 }, (_, index) =>
      entry(`item:${index}`, `Task ${index}`, { searchText: `note of task ${index}` }),
    );
    const result = rankCommands('task', [], () => many);
    expect(result).toHaveLength(RESULT_LIMIT);
    expect(ids(result)).toEqual(ids(many.slice(0, 40)));
    expect(excerpt).toHaveBeenCalledTimes(RESULT_LIMIT);
    expect(result[3]!.excerpt).toBe('note of task 3');
    expect(many[3]!.excerpt).toBeUndefined();
    excerpt.mockRestore();
  });

  it('folds each entry once, however many keystrokes follow', () => {
    const fold = vi.spyOn(search, 'normalizeSearchText');
    const list = [entry('item:1', 'Café', { searchText: 'Crème brûlée' }), entry('item:2', 'Tea')];
    rankCommands('c', [], () => list);
    const afterFirst = fold.mock.calls.length;
    for (const query of ['ca', 'caf', 'cafe']) rankCommands(query, [], () => list);
    // Each later keystroke folds only its query (once for the score, once for the words).
    expect(fold.mock.calls.length - afterFirst).toBeLessThanOrEqual(3 * 2);
    expect(ids(rankCommands('cafe', [], () => list))).toEqual(['item:1']);
    fold.mockRestore();
  });

  it('typing on narrows among the last matches, and any other query scans everything again', () => {
    const list = [
      entry('1', 'Review draft'),
      entry('2', 'Pay', { searchText: 'review the invoice' }),
      entry('3', 'Reply to Ann'),
      entry('4', 'Renew', { searchText: 'passport' }),
      entry('5', 'Garden'),
    ];
    const fresh = (query: string) => ids(rankCommands(query, [], () => [...list]));
    for (const query of ['r', 're', 'rev', 'revi', 'review', 'review inv', 're', 'g', 'garden']) {
      expect(ids(rankCommands(query, [], () => list)), query).toEqual(fresh(query));
    }
    expect(ids(rankCommands('re', [], () => list))).toEqual(['4', '1', '3', '5', '2']);
  });

  it('folds a list in slices when told to stop, goes on where it stopped, and then a keystroke only scans', () => {
    const list = Array.from({ length: 300 }, (_, index) =>
      entry(`item:${index}`, `Émile ${index}`, { searchText: `note ${index}` }),
    );
    const fold = vi.spyOn(search, 'normalizeSearchText');
    let slices = 1;
    while (!prepareCommands(list, () => true)) slices += 1;
    expect(slices).toBeGreaterThan(1);
    // Label and text of every entry, each folded once.
    expect(fold).toHaveBeenCalledTimes(2 * list.length);
    expect(prepareCommands(list)).toBe(true);
    fold.mockClear();
    const ranked = ids(rankCommands('emile 29', [], () => list));
    expect(fold.mock.calls.length).toBeLessThanOrEqual(2);
    fold.mockRestore();
    expect(ranked).toEqual(ids(rankCommands('emile 29', [], () => [...list])));
    expect(ranked.slice(0, 2)).toEqual(['item:29', 'item:129']);
  });
});
