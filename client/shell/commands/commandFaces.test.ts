import { describe, expect, it, vi } from 'vitest';
import { useI18n } from '@i18n';
import { COMMAND_FACES, commandEntry, commandFace, type CommandId, keysHint } from './commandFaces';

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
});
