import { describe, expect, it } from 'vitest';
import type { DumpLine } from '../capture/captureTypes';
import {
  focusBlankEnd,
  joinDown,
  joinUp,
  moveFocus,
  pasteLines,
  removeLine,
  splitLine,
  type DumpLineEdit,
} from './dumpLineOps';

const TOMORROW = { day: '2026-03-11', evening: false, someday: false };

function dump(): DumpLine[] {
  return [
    { id: 'a', text: 'Купить хлеб', when: TOMORROW },
    { id: 'b', text: 'Call Ann', priority: 'high' },
    { id: 'c', text: '' },
  ];
}

/** The texts in order, with the focused line marked by a caret "|" at its offset. */
function picture(edit: DumpLineEdit | null): string[] | null {
  if (edit === null) return null;
  return edit.lines.map((line) =>
    line.id === edit.focus.id
      ? `${line.text.slice(0, edit.focus.caret)}|${line.text.slice(edit.focus.caret)}`
      : line.text,
  );
}

describe('brain-dump line edits', () => {
  it.each<[string, (lines: DumpLine[]) => DumpLineEdit | null, string[] | null]>([
    ['split at a caret', (l) => splitLine(l, 'a', 6, 6), ['Купить', '| хлеб', 'Call Ann', '']],
    ['split drops the selected range', (l) => splitLine(l, 'b', 2, 6), ['Купить хлеб', 'Ca', '|nn', '']],
    [
      'split at the end gives a blank line',
      (l) => splitLine(l, 'b', 8, 8),
      ['Купить хлеб', 'Call Ann', '|', ''],
    ],
    ['join up meets where the texts join', (l) => joinUp(l, 'b'), ['Купить хлеб|Call Ann', '']],
    ['join up on the first line does nothing', (l) => joinUp(l, 'a'), null],
    ['join down meets where the texts join', (l) => joinDown(l, 'a'), ['Купить хлеб|Call Ann', '']],
    ['join down on the last line does nothing', (l) => joinDown(l, 'c'), null],
    ['down keeps the caret', (l) => moveFocus(l, 'a', 1, 4), ['Купить хлеб', 'Call| Ann', '']],
    [
      'up clamps the caret to the shorter line',
      (l) => moveFocus(l, 'b', -1, 50),
      ['Купить хлеб|', 'Call Ann', ''],
    ],
    ['down to a blank line clamps to 0', (l) => moveFocus(l, 'b', 1, 5), ['Купить хлеб', 'Call Ann', '|']],
    ['up from the first line does nothing', (l) => moveFocus(l, 'a', -1, 3), null],
    ['down from the last line does nothing', (l) => moveFocus(l, 'c', 1, 0), null],
    [
      'a paste glues the text around the selection to its ends',
      (l) => pasteLines(l, 'b', ['first', 'middle', 'last'], 2, 4),
      ['Купить хлеб', 'Cafirst', 'middle', 'last| Ann', ''],
    ],
    [
      'a paste into a blank last line',
      (l) => pasteLines(l, 'c', ['one', 'two'], 0, 0),
      ['Купить хлеб', 'Call Ann', 'one', 'two|'],
    ],
    ['remove goes to the end of the line above', (l) => removeLine(l, 'b'), ['Купить хлеб|', '']],
    ['remove of the first line goes to the new first line', (l) => removeLine(l, 'a'), ['Call Ann|', '']],
    ['a click below a blank last line focuses it', (l) => focusBlankEnd(l), ['Купить хлеб', 'Call Ann', '|']],
    [
      'a click below a written last line adds a blank one',
      (l) => focusBlankEnd(l.slice(0, 2)),
      ['Купить хлеб', 'Call Ann', '|'],
    ],
    ['an unknown line does nothing', (l) => splitLine(l, 'zz', 0, 0), null],
  ])('%s', (_name, edit, expected) => {
    expect(picture(edit(dump()))).toEqual(expected);
  });

  it('keeps the choices of the line that stays and gives new lines none', () => {
    const split = splitLine(dump(), 'a', 6, 6);
    expect(split?.lines[0]).toEqual({ id: 'a', text: 'Купить', when: TOMORROW });
    expect(Object.keys(split?.lines[1] ?? {}).sort()).toEqual(['id', 'text']);

    const pasted = pasteLines(dump(), 'b', ['x', 'y'], 0, 0);
    expect(pasted?.lines[1]).toMatchObject({ id: 'b', priority: 'high' });
    expect(pasted?.lines[2]?.priority).toBeUndefined();

    expect(joinUp(dump(), 'b')?.lines[0]).toEqual({ id: 'a', text: 'Купить хлебCall Ann', when: TOMORROW });
  });

  it('never leaves the list empty and never edits the lines it was given', () => {
    const lines: DumpLine[] = [{ id: 'only', text: 'x' }];
    const edit = removeLine(lines, 'only');
    expect(edit?.lines).toHaveLength(1);
    expect(edit?.lines[0]).toMatchObject({ text: '' });
    expect(edit?.focus).toEqual({ id: edit?.lines[0]?.id, caret: 0 });
    expect(lines).toEqual([{ id: 'only', text: 'x' }]);

    const ids = new Set(pasteLines(dump(), 'c', ['1', '2', '3'], 0, 0)?.lines.map((line) => line.id));
    expect(ids.size).toBe(5);
  });
});
