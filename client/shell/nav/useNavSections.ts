/**
 * The page's one state of section switches and movable-section order, read from local storage
 * when this module loads and written back whole after every change.
 */
import { computed, reactive, ref, type ComputedRef } from 'vue';
import {
  loadDeviceRecord,
  pageStorage,
  saveDeviceRecord,
  type StorageSource,
} from '../settings/deviceSettings';
import {
  FEATURE_DEFAULTS,
  FEATURES_ORDER_STORAGE_KEY,
  FEATURES_STORAGE_KEY,
  readSectionOrder,
  type MovableSectionId,
} from './sections';

export interface NavSections {
  /** Switches by id; foreign keys read back from storage are kept. */
  features: Readonly<Record<string, boolean>>;
  orderedFeatures: ComputedRef<readonly MovableSectionId[]>;
  isEnabled(id: string): boolean;
  toggle(id: string): void;
  set(id: string, enabled: boolean): void;
  move(id: string, step: number): void;
  moveTo(id: string, index: number): void;
}

const ALWAYS_SHOWN: ReadonlySet<string> = new Set(['inbox', 'today']);

function readOrderText(storage: StorageSource): string | null {
  try {
    return storage()?.getItem(FEATURES_ORDER_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

function saveOrder(order: readonly MovableSectionId[], storage: StorageSource): void {
  try {
    storage()?.setItem(FEATURES_ORDER_STORAGE_KEY, JSON.stringify(order));
  } catch {
    // The order stays as shown until the next change.
  }
}

export function createNavSections(storage: StorageSource = pageStorage): NavSections {
  const stored = loadDeviceRecord(FEATURES_STORAGE_KEY, { ...FEATURE_DEFAULTS }, storage);
  const features = reactive<Record<string, boolean>>(
    Object.fromEntries(Object.entries(stored).map(([id, value]) => [id, value === true])),
  );
  const order = ref<MovableSectionId[]>(readSectionOrder(readOrderText(storage)));

  const isEnabled = (id: string) => ALWAYS_SHOWN.has(id) || !(id in features) || features[id] === true;
  const set = (id: string, enabled: boolean) => {
    features[id] = enabled;
    saveDeviceRecord(FEATURES_STORAGE_KEY, { ...features }, storage);
  };
  const reorder = (next: MovableSectionId[]) => {
    order.value = next;
    saveOrder(next, storage);
  };

  return {
    features,
    orderedFeatures: computed(() => order.value),
    isEnabled,
    set,
    toggle: (id) => set(id, !(features[id] ?? false)),
    move(id, step) {
      const from = order.value.indexOf(id as MovableSectionId);
      const to = from + step;
      if (from < 0 || step === 0 || to < 0 || to >= order.value.length) return;
      const next = [...order.value];
      [next[from], next[to]] = [next[to]!, next[from]!];
      reorder(next);
    },
    moveTo(id, index) {
      const from = order.value.indexOf(id as MovableSectionId);
      if (from < 0 || index < 0 || index >= order.value.length || index === from) return;
      const next = order.value.filter((entry) => entry !== id);
      next.splice(index, 0, id as MovableSectionId);
      reorder(next);
    },
  };
}

let pageSections: NavSections | null = null;

/** The page's one section state. */
export function useNavSections(): NavSections {
  pageSections ??= createNavSections();
  return pageSections;
}
