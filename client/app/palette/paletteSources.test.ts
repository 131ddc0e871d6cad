import { describe, expect, it, vi } from 'vitest';
import { makeArea, makeHeading, makeItem, makeProject, richTextDoc } from '@core/testing';
import { useI18n } from '@i18n';
import {
  createEntryBuilder,
  paletteActions,
  type PaletteActionDeps,
  type PaletteSourceData,
} from './paletteSources';
import { buildNavGroups, commandFace, type CommandId } from '@shell';

const { t } = useI18n();
const navItems = buildNavGroups(
  {
    isEnabled: (id) => id !== 'someday',
    orderedFeatures: { value: ['anytime', 'upcoming', 'someday'] } as never,
  },
  { today: 0, inbox: 0 },
).flat();

function actionDeps(extra: Partial<PaletteActionDeps> = {}): PaletteActionDeps {
  return {
    t,
    routeName: 'inbox',
    projectId: null,
    navItems,
    undoDisabled: false,
    close: vi.fn(),
    quickAdd: vi.fn(),
    brainDump: vi.fn(),
    shortcuts: vi.fn(),
    requestHeading: vi.fn(),
    navigate: vi.fn(),
    undo: vi.fn(),
    ...extra,
  };
}
const ids = (list: readonly { id: string }[]) => list.map((entry) => entry.id);

describe('paletteActions', () => {
  it.each([
    [
      'elsewhere',
      {},
      [
        'a:new',
        'a:braindump',
        'a:inbox',
        'a:today',
        'a:anytime',
        'a:upcoming',
        'a:logbook',
        'a:trash',
        'a:settings',
        'a:undo',
        'a:shortcuts',
      ],
    ],
    [
      'on a project route',
      { routeName: 'project', projectId: 'p1' },
      [
        'a:new',
        'a:heading',
        'a:braindump',
        'a:inbox',
        'a:today',
        'a:anytime',
        'a:upcoming',
        'a:logbook',
        'a:trash',
        'a:settings',
        'a:undo',
        'a:shortcuts',
      ],
    ],
    [
      'while Quick Add is open',
      { undoDisabled: true },
      [
        'a:new',
        'a:braindump',
        'a:inbox',
        'a:today',
        'a:anytime',
        'a:upcoming',
        'a:logbook',
        'a:trash',
        'a:settings',
        'a:shortcuts',
      ],
    ],
  ])('%s', (_name, extra, expected) => {
    expect(ids(paletteActions(actionDeps(extra)))).toEqual(expected);
  });

  it('closes before it emits, navigates before it closes, and asks for the heading of the route', () => {
    const order: string[] = [];
    const deps = actionDeps({
      routeName: 'project',
      projectId: 'p1',
      close: () => order.push('close'),
      quickAdd: () => order.push('quickAdd'),
      navigate: (target) => order.push(`go ${target.kind}`),
      requestHeading: (id) => order.push(`heading ${id}`),
      undo: () => order.push('undo'),
    });
    const byId = new Map(paletteActions(deps).map((action) => [action.id, action]));
    for (const id of ['a:new', 'a:heading', 'a:today', 'a:undo']) byId.get(id)!.run();
    expect(order).toEqual(['close', 'quickAdd', 'close', 'heading p1', 'go today', 'close', 'undo', 'close']);
  });

  it.each<[string, CommandId, string]>([
    ['a:new', 'quick-add', 'command.newItem'],
    ['a:heading', 'new-heading', 'project.addHeading'],
    ['a:braindump', 'brain-dump', 'command.brainDump'],
    ['a:settings', 'open-settings', 'nav.settings'],
    ['a:undo', 'undo', 'command.undo'],
    ['a:shortcuts', 'help', 'shortcuts.title'],
  ])('%s is the command %s of the table, named %s', (id, command, labelKey) => {
    const actions = paletteActions(actionDeps({ routeName: 'project', projectId: 'p1' }));
    const action = actions.find((candidate) => candidate.id === id);
    expect(action).toMatchObject({ label: t(labelKey as never), icon: commandFace(command).icon });
  });
});

function data(extra: Partial<PaletteSourceData> = {}): PaletteSourceData {
  const projects = [
    makeProject('p1', { name: 'Trip' }),
    makeProject('p2', { name: 'Done', completedAt: '2025-01-01T08:00:00.000Z' }),
  ];
  const areas = [makeArea('a1', { name: 'Home' })];
  return {
    areas,
    projects,
    projectById: new Map(projects.map((project) => [project.id, project])),
    areaById: new Map(areas.map((area) => [area.id, area])),
    progressByProject: new Map(),
    headings: [makeHeading('h1', 'p1', { title: '' }), makeHeading('h2', 'gone', { title: 'Orphan' })],
    items: [
      makeItem('i1', { title: 'Pack', projectId: 'p1', body: richTextDoc('passport') }),
      makeItem('i2', { title: 'Old', completedAt: '2025-01-01T08:00:00.000Z', areaId: 'a1' }),
      makeItem('i3', { title: 'Idea', type: 'idea', areaId: 'missing' }),
    ],
    ownExtras: new Map([['i1', 'ticket.pdf']]),
    includeCompleted: false,
    settingsPages: [],
    sharedWorkspaces: [{ id: 'w1', name: 'Family' }],
    sharedRows: [
      { item: makeItem('s1', { title: 'Shared open' }), scopeId: 'w1', scopeName: null, searchText: 'x' },
      {
        item: makeItem('s2', { title: 'Shared done', completedAt: '2025-01-01T08:00:00.000Z' }),
        scopeId: 'w1',
        scopeName: 'Family',
        searchText: 'y',
      },
    ],
    ...extra,
  };
}

describe('the palette entries', () => {
  const build = () =>
    createEntryBuilder({
      t,
      close: vi.fn(),
      navigate: vi.fn(),
      openPath: vi.fn(),
      openSettingsPage: vi.fn(),
      flashHeading: vi.fn(),
    });

  it('lists the sources in order; a heading whose project is gone is not offered', () => {
    expect(ids(build()(data()))).toEqual([
      'area:a1',
      'project:p1',
      'project:p2',
      'heading:h1',
      'item:i1',
      'item:i3',
      'shared:w1',
      'shared-item:w1:s1',
    ]);
  });

  it('completed items, own and shared, come only with the switch on', () => {
    const list = build()(data({ includeCompleted: true }));
    expect(ids(list)).toContain('item:i2');
    expect(ids(list)).toContain('shared-item:w1:s2');
  });

  it('labels, hints, contexts and texts', () => {
    const byId = new Map(build()(data({ includeCompleted: true })).map((entry) => [entry.id, entry]));
    expect(byId.get('heading:h1')).toMatchObject({
      label: t('heading.untitled'),
      context: 'Trip',
      hint: t('command.hintHeading'),
    });
    expect(byId.get('item:i1')).toMatchObject({ context: 'Trip', searchText: 'passport ticket.pdf' });
    expect(byId.get('item:i1')!.hint).toBeUndefined();
    expect(byId.get('item:i2')).toMatchObject({ hint: t('itemDetail.statusDone'), context: 'Home' });
    expect(byId.get('item:i3')).toMatchObject({ hint: t('itemType.idea') });
    expect(byId.get('item:i3')!.context).toBeUndefined();
    expect(byId.get('item:i3')!.tint).toBeTruthy();
    expect(byId.get('shared-item:w1:s1')!.hint).toBe(t('command.hintShared'));
    expect(byId.get('shared-item:w1:s2')!.hint).toBe('Family');
  });

  it('keeps an item entry while its record and extras stay, and makes a new one when the extras change', () => {
    const entries = build();
    const first = data();
    const again = entries({ ...first });
    const before = entries(first).find((entry) => entry.id === 'item:i1');
    expect(again.find((entry) => entry.id === 'item:i1')).toBe(before);
    const changed = entries({ ...first, ownExtras: new Map([['i1', 'visa.pdf']]) }).find(
      (entry) => entry.id === 'item:i1',
    );
    expect(changed).not.toBe(before);
    expect(changed!.searchText).toBe('passport visa.pdf');
  });

  it('a heading flashes, then opens its project', () => {
    const order: string[] = [];
    const entries = createEntryBuilder({
      t,
      close: () => order.push('close'),
      navigate: (target) => order.push(`go ${target.kind} ${target.id}`),
      openPath: vi.fn(),
      openSettingsPage: vi.fn(),
      flashHeading: (id) => order.push(`flash ${id}`),
    })(data());
    entries.find((entry) => entry.id === 'heading:h1')!.run();
    expect(order).toEqual(['flash h1', 'go project p1', 'close']);
  });
});
