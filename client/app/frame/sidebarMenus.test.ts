import { describe, expect, it, vi } from 'vitest';
import { useI18n } from '@i18n';
import { commandFace } from '@shell';
import {
  sectionAddContext,
  sectionMenu,
  sidebarBackgroundMenu,
  type SidebarMenuActions,
} from './sidebarMenus';

const { t } = useI18n();

function actions(areas = true): SidebarMenuActions {
  return {
    t,
    now: () => new Date(2025, 0, 1, 0, 5),
    openQuickAdd: vi.fn(),
    openBrainDump: vi.fn(),
    openCreateProject: vi.fn(),
    openCreateArea: vi.fn(),
    hideSection: vi.fn(),
    customize: vi.fn(),
    areasEnabled: () => areas,
  };
}

describe('section menus', () => {
  it.each([
    ['inbox', ['new-task', 'brain-dump', 'sep', 'customize']],
    ['today', ['new-task', 'sep', 'customize']],
    ['upcoming', ['new-task', 'hide', 'sep', 'customize']],
    ['someday', ['new-task', 'hide', 'sep', 'customize']],
    ['logbook', ['hide', 'sep', 'customize']],
    ['trash', ['hide', 'sep', 'customize']],
  ])('%s lists %o', (id, entries) => {
    expect(sectionMenu(id, actions()).map((node) => node.id)).toEqual(entries);
  });

  it.each([
    ['inbox', {}],
    ['today', { today: true }],
    ['upcoming', { scheduledFor: '2025-01-02', inbox: false }],
    ['anytime', { inbox: false }],
    ['someday', { someday: true }],
    ['logbook', null],
    ['trash', null],
  ])('the add context of %s is %o', (id, context) => {
    expect(sectionAddContext(id, new Date(2025, 0, 1, 0, 5))).toEqual(context);
  });

  it('runs its entries against the given actions', () => {
    const given = actions();
    const nodes = sectionMenu('upcoming', given);
    nodes.find((node) => node.id === 'new-task')!.run!();
    nodes.find((node) => node.id === 'hide')!.run!();
    nodes.find((node) => node.id === 'customize')!.run!();
    expect(given.openQuickAdd).toHaveBeenCalledWith({ scheduledFor: '2025-01-02', inbox: false });
    expect(given.hideSection).toHaveBeenCalledWith('upcoming');
    expect(given.customize).toHaveBeenCalledOnce();
    sectionMenu('inbox', given).find((node) => node.id === 'brain-dump')!.run!();
    expect(given.openBrainDump).toHaveBeenCalledWith({
      lines: [],
      place: { inbox: true, projectId: null, areaId: null },
    });
  });

  it('shows the names, icons and keys of the table of commands', () => {
    const [newTask, brainDump, , customize] = sectionMenu('inbox', actions());
    expect(newTask).toMatchObject({ label: t('quickAdd.new'), icon: commandFace('quick-add').icon });
    expect(brainDump).toMatchObject({ label: t('brainDump.open'), icon: commandFace('brain-dump').icon });
    expect(brainDump!.shortcut).toMatch(/^(Shift\+N|⇧N)$/);
    expect(customize).toMatchObject({ label: t('sidebarMenu.customize') });
    const [newProject, newArea] = sidebarBackgroundMenu(actions());
    expect(newProject).toMatchObject({ label: t('nav.newProject'), icon: commandFace('new-project').icon });
    expect(newArea).toMatchObject({ label: t('nav.newArea'), icon: commandFace('new-area').icon });
  });

  it.each([
    [true, ['new-project', 'new-area', 'sep', 'customize']],
    [false, ['new-project', 'sep', 'customize']],
  ])('the background menu with areas %s', (areas, entries) => {
    expect(sidebarBackgroundMenu(actions(areas)).map((node) => node.id)).toEqual(entries);
  });
});
