import { describe, expect, it } from 'vitest';
import { rowKeyAction, type RowKeyAction, type RowKeyFacts } from './rowKeys';

const allRun: RowKeyFacts = { canRun: () => true, selectable: true };
const key = (key: string, code = '', mods: Partial<KeyboardEvent> = {}) => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('rowKeyAction', () => {
  it.each<[string, ReturnType<typeof key>, RowKeyAction | null]>([
    ['T', key('t', 'KeyT'), { kind: 'entry', id: 'today' }],
    ['E', key('e', 'KeyE'), { kind: 'entry', id: 'this-evening' }],
    ['S on a Russian layout', key('ы', 'KeyS'), { kind: 'entry', id: 'someday' }],
    ['D', key('d', 'KeyD'), { kind: 'date' }],
    ['X', key('x', 'KeyX'), { kind: 'select' }],
    ['Delete', key('Delete'), { kind: 'delete' }],
    ['Backspace', key('Backspace'), { kind: 'delete' }],
    ['Escape with Ctrl', key('Escape', '', { ctrlKey: true }), { kind: 'blur' }],
    ['Enter', key('Enter'), { kind: 'open' }],
    ['Space', key(' ', 'Space'), { kind: 'toggle' }],
    ['ArrowDown', key('ArrowDown'), { kind: 'move', direction: 'next' }],
    ['ArrowUp', key('ArrowUp'), { kind: 'move', direction: 'previous' }],
    ['Ctrl+T', key('t', 'KeyT', { ctrlKey: true }), null],
    ['Cmd+D', key('d', 'KeyD', { metaKey: true }), null],
    ['Alt+Delete', key('Delete', '', { altKey: true }), null],
    ['Shift+ArrowDown (selection)', key('ArrowDown', '', { shiftKey: true }), null],
    ['Ctrl+ArrowDown (reorder)', key('ArrowDown', '', { ctrlKey: true }), null],
    ['an unrelated letter', key('q', 'KeyQ'), null],
  ])('%s', (_name, event, expected) => {
    expect(rowKeyAction(event, allRun)).toEqual(expected);
  });

  it('lets T fall through when the entry cannot run, and X needs selection', () => {
    const none: RowKeyFacts = { canRun: () => false, selectable: false };
    expect(rowKeyAction(key('t', 'KeyT'), none)).toBeNull();
    expect(rowKeyAction(key('x', 'KeyX'), none)).toBeNull();
    expect(rowKeyAction(key('s', 'KeyS'), { ...none, canRun: (id) => id === 'someday' })).toEqual({
      kind: 'entry',
      id: 'someday',
    });
  });
});
