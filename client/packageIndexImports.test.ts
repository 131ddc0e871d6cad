import { describe, expect, it } from 'vitest';
import { importFromOrigins, indexOrigins } from './packageIndexImports';

// The two shapes of index: one default import per icon module, with an icon's old name beside its
// new; and named imports from component modules, exported under other names, on one line.
const iconIndex = [
  'import C$ from "./icons/PhCheck.vue.mjs";',
  'import n from "./icons/PhBoxArrowDown.vue.mjs";',
  'const iX = { install(o) { o.component("PhCheck", C$); } };',
  'export {',
  '  n as PhArchiveBox,',
  '  n as PhBoxArrowDown,',
  '  C$ as PhCheck,',
  '  iX as default',
  '};',
].join('\n');
const componentIndex = [
  'import "./shared/arrays.js";',
  'import { DialogRoot_default } from "./Dialog/DialogRoot.js";',
  'import { useId, injectListboxItemContext as listboxItem } from "./shared/useId.js";',
  'export { DialogRoot_default as DialogRoot, useId, listboxItem as injectComboboxItemContext };',
].join('\n');
const icons = indexOrigins(iconIndex, '/icons');
const components = indexOrigins(componentIndex, '/reka');

describe('indexOrigins', () => {
  it.each([
    [
      'default imports, old names too',
      icons,
      {
        PhArchiveBox: { file: '/icons/icons/PhBoxArrowDown.vue.mjs', name: 'default' },
        PhBoxArrowDown: { file: '/icons/icons/PhBoxArrowDown.vue.mjs', name: 'default' },
        PhCheck: { file: '/icons/icons/PhCheck.vue.mjs', name: 'default' },
      },
    ],
    [
      'named imports exported under other names',
      components,
      {
        DialogRoot: { file: '/reka/Dialog/DialogRoot.js', name: 'DialogRoot_default' },
        useId: { file: '/reka/shared/useId.js', name: 'useId' },
        injectComboboxItemContext: { file: '/reka/shared/useId.js', name: 'injectListboxItemContext' },
      },
    ],
  ])('maps each exported name to its module: %s', (_, origins, expected) => {
    expect(Object.fromEntries(origins)).toEqual(expected);
  });
});

describe('importFromOrigins', () => {
  const check = JSON.stringify('/icons/icons/PhCheck.vue.mjs');
  const box = JSON.stringify('/icons/icons/PhBoxArrowDown.vue.mjs');
  const root = JSON.stringify('/reka/Dialog/DialogRoot.js');
  const icon = '@phosphor-icons/vue';

  it.each([
    ['one icon', icon, icons, `import { PhCheck } from '${icon}';`, `import PhCheck from ${check};`],
    [
      'several icons over lines, one renamed, on the same lines',
      icon,
      icons,
      `import {\n  PhCheck,\n  PhArchiveBox as Box,\n} from "${icon}";\nuse();`,
      `import PhCheck from ${check}; import Box from ${box};\n\n\n\nuse();`,
    ],
    [
      'a named export',
      'reka-ui',
      components,
      `import { DialogRoot } from "reka-ui";`,
      `import { DialogRoot_default as DialogRoot } from ${root};`,
    ],
    [
      'a re-export',
      'reka-ui',
      components,
      `export { DialogRoot, useId as id } from 'reka-ui';`,
      `export { DialogRoot_default as DialogRoot } from ${root}; export { useId as id } from ${JSON.stringify('/reka/shared/useId.js')};`,
    ],
    [
      'a name the index does not take from a module',
      icon,
      icons,
      `import { PhCheck, IconContext } from '${icon}';`,
      `import { PhCheck, IconContext } from '${icon}';`,
    ],
    [
      'an import inside a string',
      icon,
      icons,
      `const s = "import { PhCheck } from '${icon}';";`,
      `const s = "import { PhCheck } from '${icon}';";`,
    ],
    ['another package', icon, icons, `import { PhCheck } from 'other';`, `import { PhCheck } from 'other';`],
  ])('%s', (_, pkg, origins, code, expected) => {
    expect(importFromOrigins(code, pkg, origins)).toBe(expected);
  });
});
