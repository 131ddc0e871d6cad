/**
 * Seeds the starter project on a new device and repairs older starter tasks, once per page, the
 * first time the root is ready. Only the anonymous database is seeded or repaired; onboarding is
 * marked done in every case, also when seeding was skipped or failed.
 */
import { watch, type Ref } from 'vue';
import { ANON_ACCOUNT, currentAccountKey, engineOf, isDatabaseClosed, seedStarterIfEmpty } from '@core';
import { useI18n } from '@i18n';
import { repairStarterTasks } from './starterRepair';
import {
  type CapabilityState,
  legacyNotesByTitle,
  starterTemplate,
  useCapability,
  useNavigation,
} from '@shell';

export function useStarterContent(
  notReady: Readonly<Ref<boolean>>,
  capability: CapabilityState = useCapability(),
): void {
  const { t, locale } = useI18n();
  const { navigate } = useNavigation();
  let begun = false;

  async function run(): Promise<void> {
    const anonymous = currentAccountKey() === ANON_ACCOUNT;
    const template = starterTemplate(t);
    if (anonymous) await repairStarterTasks(engineOf(null), template, legacyNotesByTitle(t, locale.value));
    if (!capability.needsOnboarding.value) return;
    try {
      const seeded = anonymous ? await seedStarterIfEmpty(engineOf(null), template) : null;
      if (seeded) navigate({ kind: 'project', id: seeded.projectId });
    } finally {
      capability.completeOnboarding();
    }
  }

  watch(
    notReady,
    (waiting) => {
      if (waiting || begun) return;
      begun = true;
      void run().catch((error: unknown) => {
        if (!isDatabaseClosed(error)) throw error;
      });
    },
    { immediate: true },
  );
}
