/**
 * Which lines of a long dump are rendered: those inside the visible band (plus a margin) and any
 * line that must stay mounted, such as the focused one. The lines in between are stood in for by
 * spaces of the height they would take, so the list keeps its full scroll height.
 */

/** One child of the rendered list: a line's row, or a space for the lines skipped there. */
export type LineWindowEntry = { kind: 'row'; index: number } | { kind: 'space'; key: string; height: number };

export interface LineWindowInput {
  count: number;
  /** A row's height: measured when it was last rendered, else an estimate. */
  height: (index: number) => number;
  /** The list's gap between two children. */
  gap: number;
  /** The visible band, in pixels from the top of the list's content. */
  top: number;
  bottom: number;
  /** Lines rendered wherever they are. */
  keep: readonly number[];
}

/** The distance from the top of the list to a line's row, when every row before it is laid out. */
export function lineOffset(index: number, height: (index: number) => number, gap: number): number {
  let offset = 0;
  for (let i = 0; i < index; i++) offset += height(i) + gap;
  return offset;
}

/**
 * The list's children from top to bottom. A run of k skipped lines becomes one space of their
 * heights plus the k - 1 gaps between them; the space takes one gap slot of its own, so the
 * list's total height is the same as with every row rendered.
 */
export function lineWindow(input: LineWindowInput): LineWindowEntry[] {
  const { count, height, gap, top, bottom } = input;
  const keep = new Set(input.keep);
  const entries: LineWindowEntry[] = [];
  let skippedFrom = -1;
  let skippedHeight = 0;
  let offset = 0;
  const closeSpace = (index: number) => {
    if (skippedFrom < 0) return;
    entries.push({ kind: 'space', key: `space-${skippedFrom}-${index}`, height: skippedHeight - gap });
    skippedFrom = -1;
    skippedHeight = 0;
  };
  for (let index = 0; index < count; index++) {
    const rowHeight = height(index);
    const visible = offset + rowHeight >= top && offset <= bottom;
    if (visible || keep.has(index)) {
      closeSpace(index);
      entries.push({ kind: 'row', index });
    } else {
      if (skippedFrom < 0) skippedFrom = index;
      skippedHeight += rowHeight + gap;
    }
    offset += rowHeight + gap;
  }
  closeSpace(count);
  return entries;
}
