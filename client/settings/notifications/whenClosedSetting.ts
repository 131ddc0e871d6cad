/**
 * The setting "Remind me when the app is closed", kept by the host: whether reminders still ring
 * at their time after the window is closed. Offered only where the platform has it.
 */
import { computed, ref, type ComputedRef, type Ref } from 'vue';
import type { PlatformAdapter } from '@core';

export interface WhenClosedSetting {
  supported: ComputedRef<boolean>;
  enabled: Ref<boolean>;
  busy: Ref<boolean>;
  /** Reads the host's value. */
  refresh(): Promise<void>;
  /** Shows the new value at once and puts the old one back when the host refuses it. */
  set(on: boolean): Promise<void>;
}

export function useWhenClosedSetting(platform: () => PlatformAdapter): WhenClosedSetting {
  const supported = computed(() => platform().notifications.whenClosed !== undefined);
  const enabled = ref(true);
  const busy = ref(false);

  async function refresh(): Promise<void> {
    const api = platform().notifications.whenClosed;
    if (api) enabled.value = await api.enabled();
  }

  async function set(on: boolean): Promise<void> {
    const api = platform().notifications.whenClosed;
    if (!api || busy.value) return;
    busy.value = true;
    const before = enabled.value;
    enabled.value = on;
    try {
      await api.setEnabled(on);
    } catch (error) {
      enabled.value = before;
      throw error;
    } finally {
      busy.value = false;
    }
  }

  return { supported, enabled, busy, refresh, set };
}
