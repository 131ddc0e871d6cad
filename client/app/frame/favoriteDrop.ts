/**
 * Where a favourite dragged from row `source` and dropped on row `target` goes: after the target
 * when dragged down, before it when dragged up. Answers the row to place it before (null for the
 * end), or undefined when nothing moves.
 */
export function favoriteDropBefore<T>(
  rows: readonly T[],
  source: number,
  target: number,
): T | null | undefined {
  if (source === target || !rows[source] || !rows[target]) return undefined;
  return source < target ? (rows[target + 1] ?? null) : rows[target]!;
}
