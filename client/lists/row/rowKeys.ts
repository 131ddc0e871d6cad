/**
 * Which action a key press on a focused item row stands for. Pure: the row supplies what can run
 * (the action menu's entries, whether selection is offered) and performs the answer.
 */
import { keyMatches } from '@shell';

export type RowKeyAction =
  | { kind: 'entry'; id: 'today' | 'this-evening' | 'someday' }
  | { kind: 'date' }
  | { kind: 'select' }
  | { kind: 'delete' }
  | { kind: 'blur' }
  | { kind: 'open' }
  | { kind: 'toggle' }
  | { kind: 'move'; direction: 'next' | 'previous' };

export interface RowKeyFacts {
  /** Whether the item's action menu holds a runnable entry with this id. */
  canRun(id: 'today' | 'this-evening' | 'someday'): boolean;
  selectable: boolean;
}

type KeyInput = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

const LETTER_ENTRIES = [
  ['t', 'today'],
  ['e', 'this-evening'],
  ['s', 'someday'],
] as const;

/** The first rule that applies wins; null when the key is not the row's. */
export function rowKeyAction(event: KeyInput, facts: RowKeyFacts): RowKeyAction | null {
  const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
  if (plain) {
    for (const [letter, id] of LETTER_ENTRIES)
      if (keyMatches(event, letter) && facts.canRun(id)) return { kind: 'entry', id };
    if (keyMatches(event, 'd')) return { kind: 'date' };
    if (keyMatches(event, 'x') && facts.selectable) return { kind: 'select' };
    if (event.key === 'Delete' || event.key === 'Backspace') return { kind: 'delete' };
  }
  if (event.key === 'Escape') return { kind: 'blur' };
  if (event.key === 'Enter') return { kind: 'open' };
  if (event.key === ' ' || event.key === 'Spacebar') return { kind: 'toggle' };
  if (plain && !event.shiftKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp'))
    return { kind: 'move', direction: event.key === 'ArrowDown' ? 'next' : 'previous' };
  return null;
}
