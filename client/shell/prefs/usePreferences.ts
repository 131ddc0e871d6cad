/**
 * Two behaviour switches of this device: double click on empty list space creates an item, and
 * project and area rows show their open counts. Nothing is written until a setter runs; then the
 * whole record is written, fields of other versions included.
 */

import { shallowRef, type ShallowRef } from 'vue';
import {
  loadDeviceRecord,
  pageStorage,
  saveDeviceRecord,
  type StorageSource,
} from '../settings/deviceSettings';

export const PREFERENCES_STORAGE_KEY = 'corvane.prefs.v1';

export interface Preferences {
  dblClickToCreate: boolean;
  showProjectCounts: boolean;
}

export const PREFERENCE_DEFAULTS: Readonly<Preferences> = { dblClickToCreate: true, showProjectCounts: true };

export interface PreferencesState {
  /** Replaced by a new record on every change, never mutated in place. */
  prefs: Readonly<ShallowRef<Readonly<Preferences & Record<string, unknown>>>>;
  setDblClickToCreate(on: boolean): void;
  setShowProjectCounts(on: boolean): void;
}

export function createPreferences(storage: StorageSource = pageStorage): () => PreferencesState {
  const prefs = shallowRef(loadDeviceRecord(PREFERENCES_STORAGE_KEY, { ...PREFERENCE_DEFAULTS }, storage));
  function set(field: keyof Preferences, on: boolean): void {
    prefs.value = { ...prefs.value, [field]: on };
    saveDeviceRecord(PREFERENCES_STORAGE_KEY, prefs.value, storage);
  }
  const state: PreferencesState = {
    prefs,
    setDblClickToCreate: (on) => set('dblClickToCreate', on),
    setShowProjectCounts: (on) => set('showProjectCounts', on),
  };
  return () => state;
}

export const usePreferences: () => PreferencesState = createPreferences();
