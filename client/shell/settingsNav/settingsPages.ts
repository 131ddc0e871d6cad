/**
 * The bodies of the settings pages, registered by the folders that build them. The page list
 * offers only pages whose body is registered, so a page appears once its content exists.
 */
import { markRaw, shallowReactive, type Component } from 'vue';
import type { SettingsSectionId } from './settingsNav';

const bodies = shallowReactive(new Map<SettingsSectionId, Component>());

/** Registers the component that fills a page; returns a function that takes it back. */
export function registerSettingsPage(id: SettingsSectionId, body: Component): () => void {
  const raw = markRaw(body);
  bodies.set(id, raw);
  return () => {
    if (bodies.get(id) === raw) bodies.delete(id);
  };
}

export function settingsPageBody(id: SettingsSectionId): Component | undefined {
  return bodies.get(id);
}

export function hasSettingsPage(id: SettingsSectionId): boolean {
  return bodies.has(id);
}
