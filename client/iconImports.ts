/**
 * The index of @phosphor-icons/vue imports all of its 1,500 icons, one module each: a Node test
 * file that reaches one icon spends half a second loading the others, and each test file runs in a
 * process of its own. For the Node projects this plugin has the client's modules import each icon
 * they name from the module the index takes it from; the modules and the components are the same.
 */
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

// An import statement starts its line, which a string that quotes one does not.
const ICON_INDEX_IMPORT = /^import\s*\{([^}]*)\}\s*from\s*(['"])@phosphor-icons\/vue\2;?/gm;
const INDEX_IMPORT = /^import ([\w$]+) from "(\.\/icons\/\w+\.vue\.mjs)";$/gm;
const INDEX_EXPORT = /^\s*([\w$]+) as (Ph\w+),?$/gm;

/** Each icon's name in the index and the path of the module it comes from. */
export function iconModules(index: string, indexDir: string): Map<string, string> {
  const fileOf = new Map<string, string>();
  for (const [, local = '', file = ''] of index.matchAll(INDEX_IMPORT)) {
    fileOf.set(local, `${indexDir}/${file.slice(2)}`);
  }
  const modules = new Map<string, string>();
  for (const [, local = '', name = ''] of index.matchAll(INDEX_EXPORT)) {
    const file = fileOf.get(local);
    if (file) modules.set(name, file);
  }
  return modules;
}

/**
 * The code with each import of icons from the index turned into one import per icon from its own
 * module, on the same lines; an import that names anything else stays as it is.
 */
export function importIconsOneByOne(code: string, modules: Map<string, string>): string {
  return code.replace(ICON_INDEX_IMPORT, (whole, list: string) => {
    const imports: string[] = [];
    for (const specifier of list.split(',').map((s) => s.trim())) {
      if (specifier === '') continue;
      const [name = '', local = name] = specifier.split(/\s+as\s+/);
      const file = modules.get(name);
      if (!file) return whole;
      imports.push(`import ${local} from ${JSON.stringify(file)};`);
    }
    const lineBreaks = whole.split('\n').length - 1;
    return imports.join(' ') + '\n'.repeat(lineBreaks);
  });
}

export function iconImportsPlugin(): Plugin {
  const indexDir = fileURLToPath(new URL('./node_modules/@phosphor-icons/vue/dist', import.meta.url));
  const modules = iconModules(readFileSync(`${indexDir}/index.mjs`, 'utf8'), indexDir);
  return {
    name: 'quoma-icon-imports',
    transform(code, id) {
      if (id.includes('/node_modules/') || !code.includes('@phosphor-icons/vue')) return null;
      const changed = importIconsOneByOne(code, modules);
      // The lines stay where they were: the earlier source map still holds.
      return changed === code ? null : { code: changed, map: null };
    },
  };
}
