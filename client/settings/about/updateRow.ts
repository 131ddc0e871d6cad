/** What the about page's update row says and does for the update state. */
import { formatPercent, updateFailureKey, type DesktopUpdateState } from '@core';
import type { TextFunction } from '@i18n';

type UpdateFacts = Pick<DesktopUpdateState, 'phase' | 'version' | 'progress' | 'failedStep' | 'failure'>;

export function installMode(state: UpdateFacts): boolean {
  return (
    state.phase === 'available' ||
    state.phase === 'downloading' ||
    state.phase === 'installing' ||
    (state.phase === 'error' && state.failedStep === 'install')
  );
}

export function updateBusy(state: UpdateFacts): boolean {
  return state.phase === 'checking' || state.phase === 'downloading' || state.phase === 'installing';
}

export function updateDescription(
  state: UpdateFacts,
  skipped: boolean,
  locale: string,
  t: TextFunction,
): string {
  switch (state.phase) {
    case 'checking':
      return t('settings.updatesChecking');
    case 'current':
      return t('settings.updatesCurrent');
    case 'available':
      return t(skipped ? 'settings.updatesSkipped' : 'settings.updatesAvailable', { version: state.version });
    case 'downloading':
      return state.progress === null
        ? t('usability.updateDownloading')
        : `${t('usability.updateDownloading')}\u00a0${formatPercent(state.progress, locale)}`;
    case 'installing':
      return t('usability.updateInstalling');
    case 'error':
      return state.failedStep === 'install'
        ? t(updateFailureKey(state.failure))
        : t('settings.updatesCheckFailed');
    default:
      return '';
  }
}
