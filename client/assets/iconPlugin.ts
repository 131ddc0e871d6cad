/**
 * The icon components of @phosphor-icons/vue come compiled with each weight's shapes hoisted into
 * one module-level array, which every render hands to the icon's group as its children. Vue writes
 * the copy it mounts back into that array, so the array keeps the shape drawn last, and through its
 * element the whole page it was drawn in: a list of ten thousand rows stays in memory after the
 * screen is gone, and every later collection has to walk it. The build hands the group a fresh
 * array on every render instead; the hoisted shapes themselves are copied before each mount.
 */
import type { Plugin } from 'vite';

/** A group's element built with hoisted children: `createElementBlock("g", props, children)`. */
const HOISTED_GROUP = /\b([A-Za-z_$][\w$]*)\("g", ([A-Za-z_$][\w$]*), ([A-Za-z_$][\w$]*)\)/g;
const ICON_MODULE = /[\\/]@phosphor-icons[\\/]vue[\\/]dist[\\/]icons[\\/]Ph\w+\.vue\.mjs$/;

/** The module with every group given a fresh copy of its children; how many groups it changed. */
export function freshGroupChildren(code: string): { code: string; groups: number } {
  let groups = 0;
  const changed = code.replace(HOISTED_GROUP, (_, create: string, props: string, children: string) => {
    groups += 1;
    return `${create}("g", ${props}, [...${children}])`;
  });
  return { code: changed, groups };
}

export function iconChildrenPlugin(): Plugin {
  return {
    name: 'quoma-icon-children',
    enforce: 'pre',
    transform(code, id) {
      if (!ICON_MODULE.test(id)) return null;
      const fresh = freshGroupChildren(code);
      if (fresh.groups === 0) this.error(`no icon groups found in ${id}: the icon modules changed shape`);
      return { code: fresh.code, map: null };
    },
  };
}
