import {
  momentLabel as momentLabelOf,
  scheduleChipLabel as scheduleChipLabelOf,
  scheduleLabel as scheduleLabelOf,
  shortDate as shortDateOf,
  timeAgo as timeAgoOf,
} from './dateLabels';
import {
  currentLocale,
  currentTranslator,
  getLocaleInfo,
  installLocaleEffect,
  LOCALES,
  setLocale,
} from './locale';
import type { I18n, TextFunction } from './types';

// Each member reads the current locale, so a template or computed that calls it re-renders on a switch.
const t: TextFunction = (key, params) => currentTranslator.value.t(key, params);
const info = () => getLocaleInfo(currentLocale.value);

const i18n: I18n = Object.freeze({
  locale: currentLocale,
  locales: LOCALES,
  t,
  setLocale,
  scheduleLabel: (value: unknown, now?: Date | number) => scheduleLabelOf(info(), t, value, now),
  scheduleChipLabel: (value: unknown, now?: Date | number) => scheduleChipLabelOf(info(), t, value, now),
  momentLabel: (value: unknown, now?: Date | number) => momentLabelOf(info(), t, value, now),
  shortDate: (value: unknown) => shortDateOf(info(), value),
  timeAgo: (value: unknown, now?: Date | number) => timeAgoOf(t, value, now),
});

/** The texts and date labels of the current locale; the first call installs the page-wide locale effect. */
export function useI18n(): I18n {
  installLocaleEffect();
  return i18n;
}
