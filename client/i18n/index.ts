export { useI18n } from './useI18n';
export { getLocaleInfo } from './locale';
export { fullDayName, monthTitle, weekdayHeads } from './dateLabels';
export type {
  I18n,
  LocaleCode,
  LocaleInfo,
  PluralForm,
  PluralForms,
  PrefixedKey,
  TextFunction,
  TextKey,
  TextKeyInput,
  TextParams,
  TextTable,
  Translator,
} from './types';
