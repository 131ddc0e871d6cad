import { afterAll, describe, expect, it } from 'vitest';
import { useI18n, type LocaleCode } from '@i18n';
import { COMMANDS } from './commandTable';
import { SHORTCUT_GROUPS } from '../keys/shortcutTable';

const i18n = useI18n();
const startLocale = i18n.locale.value;
afterAll(() => i18n.setLocale(startLocale));

describe('the table of commands', () => {
  it('names each command once', () => {
    const ids = COMMANDS.map((row) => row.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it('gives each key once among the keys the window binds and within each group of the help', () => {
    const chord = (keys: readonly string[]) => [...keys].sort().join('+');
    const bound = COMMANDS.filter((row) => row.run && row.keys).map((row) => chord(row.keys ?? []));
    expect(new Set(bound).size).toBe(bound.length);
    for (const group of ['everywhere', 'inList', 'several'] as const) {
      const listed = COMMANDS.filter((row) => row.help === group).map((row) => chord(row.keys ?? []));
      expect(new Set(listed).size, group).toBe(listed.length);
    }
  });

  it.each<LocaleCode>(['ru', 'en'])('words every name, menu name and help line in %s', (locale) => {
    i18n.setLocale(locale);
    for (const row of COMMANDS) {
      for (const key of [row.labelKey, row.menuKey, row.helpKey]) {
        if (key === undefined) continue;
        const text = i18n.t(key);
        expect(text, `${row.id}: ${key}`).not.toBe(key);
        expect(text.trim(), `${row.id}: ${key}`).not.toBe('');
      }
    }
  });

  it('lists in the help exactly the rows with keys and a group, in the order of the table', () => {
    const listed = SHORTCUT_GROUPS.flatMap((group) => group.rows);
    const rows = COMMANDS.filter((row) => row.help && row.keys);
    expect(listed).toHaveLength(rows.length);
    for (const row of rows) {
      const group = SHORTCUT_GROUPS.find((candidate) => candidate.title === `shortcuts.${row.help}`);
      expect(group?.rows, row.id).toContainEqual({ keys: row.keys, text: row.helpKey ?? row.labelKey });
    }
  });

  it('keeps the help as it reads: three groups of keys and their lines', () => {
    expect(
      SHORTCUT_GROUPS.map((group) => [group.title, group.rows.map((row) => [row.keys.join(' '), row.text])]),
    ).toEqual([
      [
        'shortcuts.everywhere',
        [
          ['mod K', 'shortcuts.commandPalette'],
          ['N', 'shortcuts.newTask'],
          ['shift N', 'shortcuts.brainDump'],
          ['H', 'shortcuts.newHeading'],
          ['mod Enter', 'shortcuts.newTaskDialog'],
          ['mod Z', 'shortcuts.undo'],
          ['mod shift Z', 'shortcuts.redo'],
          ['?', 'shortcuts.help'],
          ['Esc', 'shortcuts.close'],
        ],
      ],
      [
        'shortcuts.inList',
        [
          ['↑ ↓', 'shortcuts.moveBetween'],
          ['Enter', 'shortcuts.open'],
          ['shortcuts.space', 'shortcuts.complete'],
          ['T', 'shortcuts.today'],
          ['E', 'shortcuts.evening'],
          ['D', 'shortcuts.date'],
          ['S', 'shortcuts.someday'],
          ['Del', 'shortcuts.delete'],
          ['mod ↑ ↓', 'shortcuts.reorder'],
        ],
      ],
      [
        'shortcuts.several',
        [
          ['mod shortcuts.click', 'shortcuts.select'],
          ['shift shortcuts.click', 'shortcuts.selectRange'],
          ['X', 'shortcuts.selectCurrent'],
          ['shift ↑ ↓', 'shortcuts.selectExtend'],
          ['mod A', 'shortcuts.selectAll'],
          ['T E S D Del', 'shortcuts.selectKeys'],
          ['Esc', 'shortcuts.selectClear'],
        ],
      ],
    ]);
  });
});
