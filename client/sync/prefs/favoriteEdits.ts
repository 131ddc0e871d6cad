/**
 * Changes to a favourites list as values: pinning, unpinning and moving one ref. The same change
 * applies to the list on the device and, replayed, to a list the service sends before it has
 * stored that change.
 */
export type FavoriteKind = 'project' | 'area' | 'shared';

export interface FavoriteRef {
  kind: FavoriteKind;
  id: string;
}

export type FavoriteEdit =
  { op: 'pin' | 'unpin'; ref: FavoriteRef } | { op: 'move'; ref: FavoriteRef; before: FavoriteRef | null };

const KINDS: ReadonlySet<unknown> = new Set(['project', 'area', 'shared']);

export function isFavoriteRef(entry: unknown): entry is FavoriteRef {
  if (typeof entry !== 'object' || entry === null) return false;
  const { kind, id } = entry as Record<string, unknown>;
  return KINDS.has(kind) && typeof id === 'string';
}

export function isFavoriteEdit(entry: unknown): entry is FavoriteEdit {
  if (typeof entry !== 'object' || entry === null) return false;
  const { op, ref, before } = entry as Record<string, unknown>;
  if (!isFavoriteRef(ref)) return false;
  if (op === 'pin' || op === 'unpin') return true;
  return op === 'move' && (before === null || isFavoriteRef(before));
}

export const sameFavorite = (a: FavoriteRef, b: FavoriteRef): boolean => a.kind === b.kind && a.id === b.id;

export function hasFavorite(list: readonly FavoriteRef[], ref: FavoriteRef): boolean {
  return list.some((entry) => sameFavorite(entry, ref));
}

/** The edit that toggling ref makes on list: unpin when it is there, else pin. */
export function toggleEdit(list: readonly FavoriteRef[], ref: FavoriteRef): FavoriteEdit {
  return { op: hasFavorite(list, ref) ? 'unpin' : 'pin', ref };
}

/** The list after the edit; a pin already there, or a move of a ref not there, changes nothing. */
export function applyFavoriteEdit(list: readonly FavoriteRef[], edit: FavoriteEdit): FavoriteRef[] {
  const { ref } = edit;
  if (edit.op !== 'move') {
    if (edit.op === 'unpin') return list.filter((entry) => !sameFavorite(entry, ref));
    return hasFavorite(list, ref) ? [...list] : [...list, { kind: ref.kind, id: ref.id }];
  }
  const moving = list.find((entry) => sameFavorite(entry, ref));
  if (moving === undefined) return [...list];
  const rest = list.filter((entry) => entry !== moving);
  const before = edit.before;
  const at = before === null ? -1 : rest.findIndex((entry) => sameFavorite(entry, before));
  if (at < 0) rest.push(moving);
  else rest.splice(at, 0, moving);
  return rest;
}
