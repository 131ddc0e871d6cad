/**
 * The interface level of this device ("simple", "standard" or "power": how much of the product
 * the interface shows, never a permission) and when the first-run onboarding was completed.
 * Nothing is written until a setter runs.
 */

import { computed, ref, type ComputedRef, type Ref } from 'vue';
import {
  loadDeviceRecord,
  pageStorage,
  saveDeviceRecord,
  type StorageSource,
} from '../settings/deviceSettings';

export const CAPABILITY_STORAGE_KEY = 'corvane.capability.v1';

export const LEVELS = ['simple', 'standard', 'power'] as const;
export type InterfaceLevel = (typeof LEVELS)[number];

export interface LevelProfile {
  level: InterfaceLevel;
  showAreas: boolean;
}

export function profileOf(level: InterfaceLevel): LevelProfile {
  return { level, showAreas: level !== 'simple' };
}

export interface CapabilityState {
  level: Readonly<Ref<InterfaceLevel>>;
  profile: ComputedRef<LevelProfile>;
  needsOnboarding: ComputedRef<boolean>;
  setLevel(level: InterfaceLevel): void;
  completeOnboarding(level?: InterfaceLevel): void;
  resetOnboarding(): void;
}

export function createCapability(
  storage: StorageSource = pageStorage,
  now: () => Date = () => new Date(),
): () => CapabilityState {
  const stored = loadDeviceRecord(CAPABILITY_STORAGE_KEY, {}, storage) as Record<string, unknown>;
  const level = ref<InterfaceLevel>(
    LEVELS.includes(stored.level as InterfaceLevel) ? (stored.level as InterfaceLevel) : 'standard',
  );
  const onboardedAt = ref<string | undefined>(
    typeof stored.onboardedAt === 'string' ? stored.onboardedAt : undefined,
  );

  function store(): void {
    const record: { level: InterfaceLevel; onboardedAt?: string } = { level: level.value };
    if (onboardedAt.value !== undefined) record.onboardedAt = onboardedAt.value;
    saveDeviceRecord(CAPABILITY_STORAGE_KEY, record, storage);
  }
  function setLevelValue(next: InterfaceLevel): void {
    if (LEVELS.includes(next)) level.value = next;
  }

  const state: CapabilityState = {
    level,
    profile: computed(() => profileOf(level.value)),
    needsOnboarding: computed(() => !onboardedAt.value),
    setLevel(next) {
      setLevelValue(next);
      store();
    },
    completeOnboarding(next) {
      if (next !== undefined) setLevelValue(next);
      onboardedAt.value = now().toISOString();
      store();
    },
    resetOnboarding() {
      onboardedAt.value = undefined;
      store();
    },
  };
  return () => state;
}

export const useCapability: () => CapabilityState = createCapability();
