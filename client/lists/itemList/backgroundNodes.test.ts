import { describe, expect, it, vi } from 'vitest';
import { backgroundNodes, type BackgroundNodeSources } from './backgroundNodes';

function sources(patch: Partial<BackgroundNodeSources> = {}): BackgroundNodeSources {
  return {
    t: (key) => key,
    mac: false,
    context: {},
    projectArea: () => 'area-1',
    hasItems: true,
    listLayout: true,
    add: vi.fn(),
    brainDump: vi.fn(),
    createProject: vi.fn(),
    createArea: vi.fn(),
    undo: vi.fn(),
    redo: vi.fn(),
    ...patch,
  };
}
const ids = (src: BackgroundNodeSources) => backgroundNodes(src).map((node) => node.id);
const run = (src: BackgroundNodeSources, id: string) =>
  backgroundNodes(src)
    .find((node) => node.id === id)
    ?.run?.();

describe('backgroundNodes', () => {
  it.each([
    [
      'an area',
      { areaId: 'a1' },
      ['add', 'brain-dump', 'new-project', 'new-subarea', 'sep-create', 'undo', 'redo'],
    ],
    [
      'a project',
      { projectId: 'p1', areaId: 'a1' },
      ['add', 'brain-dump', 'new-subproject', 'sep-create', 'undo', 'redo'],
    ],
    ['no context (Logbook)', undefined, ['add', 'brain-dump', 'sep-create', 'undo', 'redo']],
  ])('offers the creation entries of %s', (_name, context, expected) => {
    expect(ids(sources({ context }))).toEqual(expected);
  });

  it('creates a sub-project under the project, in its area, and a sub-area under the area', () => {
    const project = sources({ context: { projectId: 'p1' } });
    run(project, 'new-subproject');
    expect(project.createProject).toHaveBeenCalledWith('area-1', 'p1');
    const area = sources({ context: { areaId: 'a1' } });
    run(area, 'new-project');
    run(area, 'new-subarea');
    expect(area.createProject).toHaveBeenCalledWith('a1', null);
    expect(area.createArea).toHaveBeenCalledWith('a1');
  });

  it('adds the heading entry when given and labels shortcuts per platform', () => {
    const mac = backgroundNodes(sources({ mac: true, addHeading: vi.fn() }));
    expect(mac.map((node) => node.id)).toContain('add-heading');
    expect(mac.find((node) => node.id === 'undo')?.shortcut).toBe('⌘Z');
    expect(backgroundNodes(sources()).find((node) => node.id === 'brain-dump')?.shortcut).toBe('Shift+N');
  });

  it('offers selection only with items in the list layout', () => {
    const select = { select: vi.fn(), selectAll: vi.fn() };
    expect(ids(sources(select))).toContain('selectAll');
    expect(ids(sources({ ...select, listLayout: false }))).not.toContain('select');
    expect(ids(sources({ ...select, hasItems: false }))).not.toContain('select');
  });
});
