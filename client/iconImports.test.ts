import { describe, expect, it } from 'vitest';
import { iconModules, importIconsOneByOne } from './iconImports';

// The shape of the package's index: one import per icon module, an icon's old name beside its new.
const index = [
  'import C$ from "./icons/PhCheck.vue.mjs";',
  'import n from "./icons/PhBoxArrowDown.vue.mjs";',
  'const iX = { install(o) { o.component("PhCheck", C); } };',
  'export {',
  '  n as PhArchiveBox,',
  '  n as PhBoxArrowDown,',
  '  C$ as PhCheck,',
  '  iX as default',
  '};',
].join('\n');
const modules = iconModules(index, '/icons-dist');
const check = JSON.stringify('/icons-dist/icons/PhCheck.vue.mjs');
const box = JSON.stringify('/icons-dist/icons/PhBoxArrowDown.vue.mjs');

describe('iconModules', () => {
  it('maps every icon name, old names too, to the module the index imports it from', () => {
    expect(Object.fromEntries(modules)).toEqual({
      PhArchiveBox: '/icons-dist/icons/PhBoxArrowDown.vue.mjs',
      PhBoxArrowDown: '/icons-dist/icons/PhBoxArrowDown.vue.mjs',
      PhCheck: '/icons-dist/icons/PhCheck.vue.mjs',
    });
  });
});

describe('importIconsOneByOne', () => {
  it.each([
    ['one icon', `import { PhCheck } from '@phosphor-icons/vue';`, `import PhCheck from ${check};`],
    [
      'several icons over lines, one renamed, on the same lines',
      `import {\n  PhCheck,\n  PhArchiveBox as Box,\n} from "@phosphor-icons/vue";\nuse();`,
      `import PhCheck from ${check}; import Box from ${box};\n\n\n\nuse();`,
    ],
    [
      'a name the index does not export',
      `import { PhCheck, IconContext } from '@phosphor-icons/vue';`,
      `import { PhCheck, IconContext } from '@phosphor-icons/vue';`,
    ],
    [
      'an import inside a string',
      `const s = "import { PhCheck } from '@phosphor-icons/vue';";`,
      `const s = "import { PhCheck } from '@phosphor-icons/vue';";`,
    ],
    ['another package', `import { PhCheck } from 'other';`, `import { PhCheck } from 'other';`],
  ])('%s', (_, code, expected) => {
    expect(importIconsOneByOne(code, modules)).toBe(expected);
  });
});
