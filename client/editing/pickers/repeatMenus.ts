import type { RecurrenceFrequency, RecurrenceRule } from '@core';
import type { MenuNode } from '@ui';
import type { TextFunction, TextKey } from '@i18n';

export type RepeatMode = 'calendar' | 'after-completion';

export interface FrequencyChoice {
  id: RecurrenceFrequency | 'none';
  labelKey: TextKey;
}

/** The frequency menu's entries in order: no repeat, then the four frequencies. */
export const FREQUENCY_CHOICES: readonly FrequencyChoice[] = [
  { id: 'none', labelKey: 'itemDetail.repeatNone' },
  { id: 'daily', labelKey: 'itemDetail.repeatDaily' },
  { id: 'weekly', labelKey: 'itemDetail.repeatWeekly' },
  { id: 'monthly', labelKey: 'itemDetail.repeatMonthly' },
  { id: 'yearly', labelKey: 'itemDetail.repeatYearly' },
];

export const MODE_CHOICES: readonly { id: RepeatMode; labelKey: TextKey }[] = [
  { id: 'calendar', labelKey: 'reliability.calendarRepeat' },
  { id: 'after-completion', labelKey: 'reliability.afterCompletion' },
];

/** The rule a frequency entry writes: only `freq` replaced; null for "No repeat". */
export function withFrequency(
  rule: RecurrenceRule | null | undefined,
  freq: RecurrenceFrequency | 'none',
): RecurrenceRule | null {
  if (freq === 'none') return null;
  return rule ? { ...rule, freq } : { freq };
}

/** The rule a mode entry writes: the current rule with its mode set. */
export function withMode(rule: RecurrenceRule, mode: RepeatMode): RecurrenceRule {
  return { ...rule, mode };
}

export function modeOf(rule: RecurrenceRule): RepeatMode {
  return rule.mode === 'after-completion' ? 'after-completion' : 'calendar';
}

/** Whether a frequency entry is the active one (no repeat when there is no rule). */
export function frequencyChecked(
  rule: RecurrenceRule | null | undefined,
  id: FrequencyChoice['id'],
): boolean {
  return rule ? rule.freq === id : id === 'none';
}

/** The frequency row's text: the current frequency, or null when the item does not repeat. */
export function frequencyLabelKey(rule: RecurrenceRule | null | undefined): TextKey | null {
  if (!rule) return null;
  return FREQUENCY_CHOICES.find((choice) => choice.id === rule.freq)?.labelKey ?? null;
}

export function modeLabelKey(rule: RecurrenceRule): TextKey {
  return modeOf(rule) === 'after-completion' ? 'reliability.afterCompletion' : 'reliability.calendarRepeat';
}

/** The frequency menu as menu entries; `write` stores the chosen rule (null to stop repeating). */
export function frequencyMenu(
  rule: RecurrenceRule | null | undefined,
  t: TextFunction,
  write: (next: RecurrenceRule | null) => unknown,
): MenuNode[] {
  return FREQUENCY_CHOICES.map((choice) => ({
    id: `repeat-${choice.id}`,
    label: t(choice.labelKey),
    checked: frequencyChecked(rule, choice.id),
    run: () => write(withFrequency(rule, choice.id)),
  }));
}

/** The mode menu as menu entries, shown only while the item repeats. */
export function modeMenu(
  rule: RecurrenceRule,
  t: TextFunction,
  write: (next: RecurrenceRule) => unknown,
): MenuNode[] {
  return MODE_CHOICES.map((choice) => ({
    id: `repeat-mode-${choice.id}`,
    label: t(choice.labelKey),
    checked: modeOf(rule) === choice.id,
    run: () => write(withMode(rule, choice.id)),
  }));
}
