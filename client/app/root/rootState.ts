/**
 * What fills the window: the splash while the day's greeting runs or the session is unsettled,
 * the sign-in gate once no greeting runs, and the frame once the session has settled. The gate
 * rules themselves belong to the session; this reads only `showGate` and `sessionSettled`.
 */
import { computed, shallowRef, type ComputedRef, type Ref } from 'vue';
import { localDateKey } from '@core';
import { pageStorage, type StorageSource } from '@shell';

export const SPLASH_DAY_KEY = 'corvane.splash-day.v1';

export interface GateView {
  showGate: Readonly<Ref<boolean>>;
  sessionSettled: Readonly<Ref<boolean>>;
}

export interface RootState {
  /** The greeting already ran to its end today. */
  shownToday: boolean;
  /** No greeting ever ran to its end on this device: the very first start. */
  firstStart: boolean;
  splashDone: Readonly<Ref<boolean>>;
  appReady: Ref<boolean>;
  showSplash: ComputedRef<boolean>;
  showGate: ComputedRef<boolean>;
  showFrame: ComputedRef<boolean>;
  /** Until start-up work is done, the greeting has ended and the session settled or the gate shows. */
  notReady: ComputedRef<boolean>;
  markSplashDone(): void;
}

export interface RootStateOptions {
  gate: GateView;
  storage?: StorageSource;
  now?: () => Date;
}

function readSplashDay(storage: StorageSource): string | null {
  try {
    return storage()?.getItem(SPLASH_DAY_KEY) ?? null;
  } catch {
    return null;
  }
}

export function createRootState({
  gate,
  storage = pageStorage,
  now = () => new Date(),
}: RootStateOptions): RootState {
  const splashDay = readSplashDay(storage);
  const shownToday = splashDay === localDateKey(now());
  const splashDone = shallowRef(shownToday);
  const appReady = shallowRef(false);
  const showSplash = computed(
    () => !splashDone.value || (!gate.sessionSettled.value && !gate.showGate.value),
  );
  return {
    shownToday,
    firstStart: splashDay === null,
    splashDone,
    appReady,
    showSplash,
    showGate: computed(() => gate.showGate.value && !showSplash.value),
    showFrame: computed(() => gate.sessionSettled.value && !gate.showGate.value),
    notReady: computed(
      () => !appReady.value || !splashDone.value || !(gate.sessionSettled.value || gate.showGate.value),
    ),
    markSplashDone() {
      splashDone.value = true;
      try {
        storage()?.setItem(SPLASH_DAY_KEY, localDateKey(now()));
      } catch {
        // The greeting runs again at the next start.
      }
    },
  };
}
