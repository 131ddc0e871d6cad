import { describe, expect, it } from 'vitest';
import { createItemTypeRegistry, isActionableType, itemTypesForLevel } from './itemTypes';
import { Registry } from './registry';
import {
  createWorkflowRegistry,
  doneStateOf,
  initialStateOf,
  normalizeWorkflowId,
  type WorkflowDefinition,
} from './workflows';

describe('Registry', () => {
  it('keeps first-registration order and replaces an entry in place', () => {
    const registry = new Registry([
      { id: 'a', n: 1 },
      { id: 'b', n: 2 },
    ]);
    const replacement = { id: 'a', n: 3 };
    expect(registry.register(replacement)).toBe(replacement);
    expect(registry.list()).toEqual([
      { id: 'a', n: 3 },
      { id: 'b', n: 2 },
    ]);
    expect(registry.size).toBe(2);
    expect(registry.filter((e) => e.n > 2)).toEqual([{ id: 'a', n: 3 }]);
  });

  it('unregisters, and require names a missing id as JSON text', () => {
    const registry = new Registry([{ id: 'a' }]);
    expect(registry.unregister('a')).toBe(true);
    expect(registry.unregister('a')).toBe(false);
    expect(registry.has('a')).toBe(false);
    expect(registry.get('a')).toBeUndefined();
    expect(() => registry.require('a')).toThrow(new Error('Registry: no entry for id "a"'));
  });
});

describe('item types', () => {
  it.each([
    ['simple', ['task', 'idea']],
    ['standard', ['task', 'idea', 'note', 'goal', 'question', 'decision']],
    ['power', ['task', 'idea', 'note', 'goal', 'question', 'decision', 'read']],
    ['expert', []],
    ['', []],
    ['toString', []],
  ])('level %s offers %j', (level, ids) => {
    expect(itemTypesForLevel(level, createItemTypeRegistry()).map((t) => t.id)).toEqual(ids);
  });

  it('counts an unregistered type as actionable', () => {
    const registry = createItemTypeRegistry();
    expect(isActionableType('task', registry)).toBe(true);
    expect(isActionableType('idea', registry)).toBe(false);
    expect(isActionableType('custom', registry)).toBe(true);
  });
});

describe('workflows', () => {
  it.each([
    ['initial state of linear', () => initialStateOf('linear'), 'backlog'],
    ['initial state of simple', () => initialStateOf('simple'), 'todo'],
    ['done state of simple', () => doneStateOf('simple'), 'done'],
    ['done state of linear', () => doneStateOf('linear'), 'done'],
    ['a known id', () => normalizeWorkflowId('linear'), 'linear'],
    ['an unknown id', () => normalizeWorkflowId('kanban'), 'simple'],
    ['no id', () => normalizeWorkflowId(undefined), 'simple'],
  ])('%s', (_name, run, expected) => {
    expect(run()).toBe(expected);
  });

  it('raises the registry error for unregistered ids and the no-states error for an empty workflow', () => {
    const registry = createWorkflowRegistry();
    expect(() => initialStateOf('missing', registry)).toThrow(
      new Error('Registry: no entry for id "missing"'),
    );
    expect(() => doneStateOf('missing', registry)).toThrow(new Error('Registry: no entry for id "missing"'));
    registry.register({ id: 'empty', name: 'Empty', builtin: true, states: [] });
    expect(() => initialStateOf('empty', registry)).toThrow(new Error('workflow empty has no states'));
    expect(doneStateOf('empty', registry)).toBeUndefined();
  });

  it('re-registering simple replaces it and keeps it first', () => {
    const registry = createWorkflowRegistry();
    const custom: WorkflowDefinition = {
      id: 'simple',
      name: 'Custom',
      builtin: true,
      states: [{ id: 'open', label: 'Open', kind: 'open' }],
    };
    registry.register(custom);
    expect(registry.list().map((w) => [w.id, w.name])).toEqual([
      ['simple', 'Custom'],
      ['linear', 'Board'],
    ]);
    expect(initialStateOf('simple', registry)).toBe('open');
    expect(doneStateOf('simple', registry)).toBeUndefined();
  });
});
