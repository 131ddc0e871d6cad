import { describe, expect, it, vi } from 'vitest';
import { useI18n } from '@i18n';
import {
  COMMAND_FACES,
  commandEntry,
  commandFace,
  commandSubmenu,
  type CommandId,
  keysChip,
  keysHint,
} from './commandFaces';

const { t } = useI18n();

describe('command faces', () => {
  it('names each command once', () => {
    const ids = COMMAND_FACES.map((face) => face.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it.each<[CommandId, boolean, string, string | undefined]>([
    ['brain-dump', false, 'brainDump.open', 'Shift+N'],
    ['brain-dump', true, 'brainDump.open', '⇧N'],
    ['redo', true, 'shortcuts.redo', '⇧⌘Z'],
    ['redo', false, 'shortcuts.redo', 'Ctrl+Shift+Z'],
    ['undo', false, 'shortcuts.undo', 'Ctrl+Z'],
    ['new-heading', false, 'project.addHeading', 'H'],
    ['select-mode', false, 'common.select', undefined],
  ])('a menu entry for %s (Apple %s) reads %s with the keys %s', (id, mac, labelKey, shortcut) => {
    const run = vi.fn();
    const entry = commandEntry(id, t, { run, withKeys: true, mac });
    expect(entry).toMatchObject({ id, label: t(labelKey as never), icon: commandFace(id).icon, run });
    expect(entry.shortcut).toBe(shortcut);
  });

  it('takes the menu’s own id and shows keys only when asked', () => {
    const entry = commandEntry('quick-add', t, { id: 'new-task', run: () => undefined });
    expect(entry.id).toBe('new-task');
    expect(entry.label).toBe(t('quickAdd.new'));
    expect(entry.shortcut).toBeUndefined();
  });

  it('writes the platform modifiers in their order', () => {
    expect(keysHint(['mod', 'shift', 'Z'], false)).toBe('Ctrl+Shift+Z');
    expect(keysHint(['mod', 'Enter'], true)).toBe('⌘Enter');
  });

  it.each<[readonly string[], boolean, string]>([
    [['mod', 'K'], false, 'Ctrl K'],
    [['mod', 'K'], true, '⌘ K'],
    [['mod', 'shift', 'Z'], false, 'Ctrl Shift Z'],
    [['mod', 'shift', 'Z'], true, '⌘ ⇧ Z'],
    [['?'], true, '?'],
  ])('the keys %j (Apple %s) read %s on a chip', (keys, mac, chip) => {
    expect(keysChip(keys, mac)).toBe(chip);
  });

  it('names a submenu as its command and keeps its children', () => {
    const children = [{ id: 'inner', label: 'Inner', run: () => undefined }];
    const submenu = commandSubmenu('section-switches', t, children, 'home-sections');
    expect(submenu).toEqual({
      id: 'home-sections',
      label: t('homeMenu.sections'),
      icon: commandFace('section-switches').icon,
      children,
    });
    expect(commandSubmenu('section-switches', t, []).id).toBe('section-switches');
  });
});
