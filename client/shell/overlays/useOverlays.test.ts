import { describe, expect, it, vi } from 'vitest';
import type { Item } from '@core';
import { createOverlays, type OverlayFields, type Overlays } from './useOverlays';

const item = (id: string) => ({ id, title: id }) as Item;

type Case = [string, (overlays: Overlays) => void, Partial<OverlayFields>];

describe('the overlay state', () => {
  it.each<Case>([
    ['Quick Add without context', (o) => o.openQuickAdd(), { quickAddOpen: true, quickAddContext: {} }],
    ['Quick Add with context', (o) => o.openQuickAdd({ today: true }), { quickAddContext: { today: true } }],
    ['the palette', (o) => o.openCommand(), { commandOpen: true }],
    ['the brain dump without seed', (o) => o.openBrainDump(), { brainDumpOpen: true, brainDumpSeed: null }],
    [
      'the brain dump with seed',
      (o) => o.openBrainDump({ lines: ['a', 'b'] }),
      { brainDumpOpen: true, brainDumpSeed: { lines: ['a', 'b'] } },
    ],
    ['shortcut help', (o) => o.openShortcuts(), { shortcutsOpen: true }],
    [
      'the share dialog',
      (o) => o.openShareRoot({ table: 'areas', id: 'a', name: 'Home' }),
      { shareRootCtx: { table: 'areas', id: 'a', name: 'Home' } },
    ],
    ['a top-level area', (o) => o.openCreateArea(), { createAreaCtx: { parentId: null } }],
    ['a sub-area', (o) => o.openCreateArea('a'), { createAreaCtx: { parentId: 'a' } }],
    [
      'a project of an area',
      (o) => o.openCreateProject('a'),
      { createProjectCtx: { areaId: 'a', parentId: null } },
    ],
    [
      'a top-level project',
      (o) => o.openCreateProject(),
      { createProjectCtx: { areaId: null, parentId: null } },
    ],
    [
      'edit wins over create',
      (o) => {
        o.openCreateProject('a');
        o.openEditProject('p');
      },
      { editProjectId: 'p', createProjectCtx: { areaId: 'a', parentId: null } },
    ],
    ['focus with an empty list', (o) => o.openFocus([]), { focus: { open: false, queue: [] } }],
    [
      'focus with a start item',
      (o) => o.openFocus([item('1'), item('2')], '2'),
      { focus: { open: true, queue: [item('1'), item('2')], startId: '2' } },
    ],
    [
      'opening does not close others',
      (o) => {
        o.openCommand();
        o.openQuickAdd();
      },
      { commandOpen: true, quickAddOpen: true },
    ],
  ])('%s', (_name, act, expected) => {
    const overlays = createOverlays(vi.fn());
    act(overlays);
    expect(overlays).toMatchObject(expected);
  });

  it('records the focus usage only when focus mode opens', () => {
    const usage = vi.fn();
    const overlays = createOverlays(usage);
    overlays.openFocus([]);
    expect(usage).not.toHaveBeenCalled();
    overlays.openFocus([item('1')]);
    expect(usage).toHaveBeenCalledExactlyOnceWith('feature_used', { feature: 'focus' });
  });

  it('closing Quick Add keeps its context until the next open replaces it', () => {
    const overlays = createOverlays(vi.fn());
    overlays.openQuickAdd({ projectId: 'p' });
    overlays.quickAddOpen = false;
    expect(overlays.quickAddContext).toEqual({ projectId: 'p' });
    overlays.openQuickAdd();
    expect(overlays.quickAddContext).toEqual({});
  });

  it('focus mode reopened with a new list takes the new queue and start', () => {
    const overlays = createOverlays(vi.fn());
    overlays.openFocus([item('1'), item('2')], '2');
    overlays.focus.open = false;
    overlays.openFocus([item('3')]);
    expect(overlays.focus).toEqual({ open: true, queue: [item('3')] });
  });
});
