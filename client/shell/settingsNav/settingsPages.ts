/**
 * The bodies of the settings pages, registered by the folders that build them. The page list
 * offers only pages whose body is registered, so a page appears once its content exists.
 */
import { markRaw, shallowReactive, type Component } from 'vue';

/**
 * Keyed by page id (the settings navigation's ids; the registering folder types its own list), so
 * that this table needs nothing of the navigation, which reads it.
 */
const bodies = shallowReactive(new Map<string, Component>());

/** Registers the component that fills a page; returns a function that takes it back. */
export function registerSettingsPage(id: string, body: Component): () => void {
  const raw = markRaw(body);
  bodies.set(id, raw);
  return () => {
    if (bodies.get(id) === raw) bodies.delete(id);
  };
}

export function settingsPageBody(id: string): Component | undefined {
  return bodies.get(id);
}

export function hasSettingsPage(id: string): boolean {
  return bodies.has(id);
}
