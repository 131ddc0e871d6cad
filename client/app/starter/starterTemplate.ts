/** The starter project of a new installation: its name and seven tasks, in the current locale. */
import type { StarterContent } from '@core';
import type { TextFunction, TextKey } from '@i18n';
import { isMacPlatform, shortcutLabel } from '@shell';

const TASKS: readonly (readonly [TextKey, TextKey, boolean])[] = [
  ['starter.completeTitle', 'starter.completeNote', true],
  ['starter.openTitle', 'starter.openNote', false],
  ['starter.scheduleTitle', 'starter.scheduleNote', false],
  ['starter.addTitle', 'starter.addNote', false],
  ['starter.findTitle', 'starter.findNote', true],
  ['starter.dumpTitle', 'starter.dumpNote', false],
  ['starter.deleteTitle', 'starter.deleteNote', false],
];

export function starterTemplate(t: TextFunction, mac: boolean = isMacPlatform): StarterContent {
  const keys = { undo: shortcutLabel('Z', ['mod'], mac), search: shortcutLabel('K', ['mod'], mac) };
  return {
    projectName: t('starter.projectName'),
    tasks: TASKS.map(([title, note, withKeys]) => ({
      title: t(title),
      note: withKeys ? t(note, keys) : t(note),
    })),
  };
}

/** Notes an earlier build wrote into two starter tasks, by the task's title key. */
export const LEGACY_STARTER_NOTES: Readonly<Partial<Record<TextKey, readonly string[]>>> = {
  'starter.addTitle': [
    'Карандаш вверху или клавиша N; на телефоне — «плюс» внизу. Без даты дело попадёт во «Входящие».',
  ],
  'starter.scheduleTitle': [
    'Дата справа в строке — нажмите на неё и выберите завтра. Дело уйдёт из «Сегодня» и вернётся само.',
  ],
};

/** The legacy notes by their task's title; they were only ever written in Russian. */
export function legacyNotesByTitle(t: TextFunction, locale: string): Map<string, readonly string[]> {
  if (locale !== 'ru') return new Map();
  return new Map(
    (Object.entries(LEGACY_STARTER_NOTES) as [TextKey, readonly string[]][]).map(([key, notes]) => [
      t(key),
      notes,
    ]),
  );
}
