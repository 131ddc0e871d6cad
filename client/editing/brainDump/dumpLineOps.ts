/**
 * The edits of the brain dump's line list: each answers the new lines and where the caret goes
 * next, or null when the edit does nothing at that spot.
 */
import { newDumpLine } from '../capture/dumpLines';
import type { DumpLine } from '../capture/captureTypes';

/** The line to focus after an edit, and the caret offset in its text. */
export interface DumpLineFocus {
  id: string;
  caret: number;
}

export interface DumpLineEdit {
  lines: DumpLine[];
  focus: DumpLineFocus;
}

/** The line with that id and its index, or null when the list has none. */
function find(lines: readonly DumpLine[], id: string): { at: number; line: DumpLine } | null {
  const at = lines.findIndex((line) => line.id === id);
  const line = lines[at];
  return line === undefined ? null : { at, line };
}

function withText(line: DumpLine, text: string): DumpLine {
  return { ...line, text };
}

/** Enter: the text after the selection moves to a new line below; the selection itself goes. */
export function splitLine(
  lines: readonly DumpLine[],
  id: string,
  start: number,
  end: number,
): DumpLineEdit | null {
  const found = find(lines, id);
  if (found === null) return null;
  const { at, line } = found;
  const added = newDumpLine(line.text.slice(Math.max(start, end)));
  const next = [...lines];
  next.splice(at, 1, withText(line, line.text.slice(0, Math.min(start, end))), added);
  return { lines: next, focus: { id: added.id, caret: 0 } };
}

/** Backspace at the start: the line's text joins the line above, and the line goes. */
export function joinUp(lines: readonly DumpLine[], id: string): DumpLineEdit | null {
  const found = find(lines, id);
  const above = found === null ? undefined : lines[found.at - 1];
  if (found === null || above === undefined) return null;
  const next = [...lines];
  next.splice(found.at - 1, 2, withText(above, above.text + found.line.text));
  return { lines: next, focus: { id: above.id, caret: above.text.length } };
}

/** Delete at the end: the line below joins this one, and goes. */
export function joinDown(lines: readonly DumpLine[], id: string): DumpLineEdit | null {
  const found = find(lines, id);
  const below = found === null ? undefined : lines[found.at + 1];
  if (found === null || below === undefined) return null;
  const { at, line } = found;
  const next = [...lines];
  next.splice(at, 2, withText(line, line.text + below.text));
  return { lines: next, focus: { id: line.id, caret: line.text.length } };
}

/** Up (−1) or Down (+1): the same caret on the neighbouring line, kept within its text. */
export function moveFocus(
  lines: readonly DumpLine[],
  id: string,
  step: 1 | -1,
  caret: number,
): DumpLineEdit | null {
  const found = find(lines, id);
  const target = found === null ? undefined : lines[found.at + step];
  if (target === undefined) return null;
  return {
    lines: [...lines],
    focus: { id: target.id, caret: Math.max(0, Math.min(caret, target.text.length)) },
  };
}

/**
 * A paste of several lines over the selection: the text before it leads the first pasted line,
 * the text after it follows the last, and the lines between become new lines.
 */
export function pasteLines(
  lines: readonly DumpLine[],
  id: string,
  pasted: readonly string[],
  start: number,
  end: number,
): DumpLineEdit | null {
  const found = find(lines, id);
  const [first, ...rest] = pasted;
  if (found === null || first === undefined) return null;
  const { at, line } = found;
  const lead = withText(line, line.text.slice(0, Math.min(start, end)) + first);
  const replaced = [lead, ...rest.map((text) => newDumpLine(text))];
  const last = replaced[replaced.length - 1] ?? lead;
  const caret = last.text.length;
  last.text += line.text.slice(Math.max(start, end));
  const next = [...lines];
  next.splice(at, 1, ...replaced);
  return { lines: next, focus: { id: last.id, caret } };
}

/** The line menu's remove: the caret goes to the end of the line above, or of the new first line. */
export function removeLine(lines: readonly DumpLine[], id: string): DumpLineEdit | null {
  const found = find(lines, id);
  if (found === null) return null;
  const next = lines.filter((line) => line.id !== id);
  const target = next[Math.max(0, found.at - 1)] ?? newDumpLine();
  if (next.length === 0) next.push(target);
  return { lines: next, focus: { id: target.id, caret: target.text.length } };
}

/** A click below the rows: the blank last line takes the caret, else a new blank line does. */
export function focusBlankEnd(lines: readonly DumpLine[]): DumpLineEdit {
  const last = lines.at(-1);
  if (last !== undefined && last.text === '') return { lines: [...lines], focus: { id: last.id, caret: 0 } };
  const added = newDumpLine();
  return { lines: [...lines, added], focus: { id: added.id, caret: 0 } };
}
