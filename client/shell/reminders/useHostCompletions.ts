/**
 * Writes the items completed from reminder notifications (at start, for those pressed while the
 * app was closed, and whenever the host keeps a new one) and shows the completion's undo toast.
 */
import { getCurrentScope, onScopeDispose } from 'vue';
import {
  undoHostCompletions,
  usePlatform,
  writeHostCompletions,
  type HostCompleted,
  type PlatformAdapter,
} from '@core';
import { useI18n } from '@i18n';
import { showToast } from '../toast/toasts';

export function useHostCompletions(platform: () => PlatformAdapter = usePlatform): void {
  const completions = platform().notifications.completions;
  if (completions === undefined) return;
  const { t } = useI18n();

  function announce(completed: readonly HostCompleted[]): void {
    if (completed.length === 0) return;
    showToast(t('triage.completedToast', { count: completed.length }), {
      label: t('command.undo'),
      run: () => void undoHostCompletions(completed),
    });
  }

  const take = (): void => {
    writeHostCompletions(completions).then(announce, (error: unknown) =>
      console.error('[reminders] the items completed from notifications could not be read', error),
    );
  };
  const stop = completions.onAdded(take);
  take();
  if (getCurrentScope()) onScopeDispose(stop);
}
