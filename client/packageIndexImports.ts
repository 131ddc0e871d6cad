/**
 * The indexes of @phosphor-icons/vue and reka-ui import every module of their package: a Node test
 * file that reaches one icon or one component spends most of a second loading the others, and each
 * test file runs in a process of its own. For the Node projects this plugin has the client's
 * modules import each name from the module the index takes it from; the modules, and so the
 * components, are the same.
 */
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

/** Where a name of the index comes from: a module and the name it has there. */
export interface Origin {
  file: string;
  name: string;
}

const PACKAGES = [
  { name: '@phosphor-icons/vue', index: 'dist/index.mjs' },
  { name: 'reka-ui', index: 'dist/index.js' },
];
const INDEX_DEFAULT_IMPORT = /^import ([\w$]+) from "(\.\/[^"]+)";$/gm;
const INDEX_NAMED_IMPORT = /^import \{([^}]*)\} from "(\.\/[^"]+)";$/gm;
const INDEX_EXPORT = /^export \{([^}]*)\};?$/gm;

/** The names of an import or export list, each with the name it takes. */
function specifiers(list: string): [string, string][] {
  return list
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '')
    .map((s) => {
      const [name = '', as = name] = s.split(/\s+as\s+/);
      return [name, as];
    });
}

/** Each name the index exports and where it comes from (a name the index makes itself is left out). */
export function indexOrigins(index: string, indexDir: string): Map<string, Origin> {
  const local = new Map<string, Origin>();
  for (const [, name = '', file = ''] of index.matchAll(INDEX_DEFAULT_IMPORT)) {
    local.set(name, { file: `${indexDir}/${file.slice(2)}`, name: 'default' });
  }
  for (const [, list = '', file = ''] of index.matchAll(INDEX_NAMED_IMPORT)) {
    for (const [name, as] of specifiers(list)) local.set(as, { file: `${indexDir}/${file.slice(2)}`, name });
  }
  const origins = new Map<string, Origin>();
  for (const [, list = ''] of index.matchAll(INDEX_EXPORT)) {
    for (const [name, as] of specifiers(list)) {
      const origin = local.get(name);
      if (origin) origins.set(as, origin);
    }
  }
  return origins;
}

/**
 * The code with each import (or re-export) of names from the package's index turned into one per
 * name from its own module, on the same lines; a statement with a name without a known origin stays
 * as it is. A statement starts its line, which a string that quotes one does not.
 */
export function importFromOrigins(code: string, pkg: string, origins: Map<string, Origin>): string {
  const quoted = pkg.replace(/[/.-]/g, (c) => `\\${c}`);
  const statement = new RegExp(`^(import|export)\\s*\\{([^}]*)\\}\\s*from\\s*(['"])${quoted}\\3;?`, 'gm');
  return code.replace(statement, (whole, keyword: string, list: string) => {
    const imports: string[] = [];
    for (const [name, local] of specifiers(list)) {
      const origin = origins.get(name);
      if (!origin) return whole;
      const file = JSON.stringify(origin.file);
      imports.push(
        keyword === 'import' && origin.name === 'default'
          ? `import ${local} from ${file};`
          : `${keyword} { ${origin.name} as ${local} } from ${file};`,
      );
    }
    return imports.join(' ') + '\n'.repeat(whole.split('\n').length - 1);
  });
}

export function packageIndexImportsPlugin(): Plugin {
  const packages = PACKAGES.map(({ name, index }) => {
    const file = fileURLToPath(new URL(`./node_modules/${name}/${index}`, import.meta.url));
    const dir = file.slice(0, file.lastIndexOf('/'));
    return { name, origins: indexOrigins(readFileSync(file, 'utf8'), dir) };
  });
  return {
    name: 'quoma-package-index-imports',
    transform(code, id) {
      if (id.includes('/node_modules/')) return null;
      let changed = code;
      for (const { name, origins } of packages) {
        if (changed.includes(name)) changed = importFromOrigins(changed, name, origins);
      }
      // The lines stay where they were: the earlier source map still holds.
      return changed === code ? null : { code: changed, map: null };
    },
  };
}
