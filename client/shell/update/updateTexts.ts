/** The progress text shared by the update bar and dialog. */
import { formatPercent, type DesktopUpdateState } from '@core';
import type { TextFunction } from '@i18n';

const NO_BREAK_SPACE = '\u00a0';

export function progressText(
  state: Pick<DesktopUpdateState, 'phase' | 'progress'>,
  t: TextFunction,
  locale: string,
): string {
  if (state.phase === 'installing') return t('usability.updateInstalling');
  const percent = state.progress === null ? '' : NO_BREAK_SPACE + formatPercent(state.progress, locale);
  return t('usability.updateDownloading') + percent;
}
