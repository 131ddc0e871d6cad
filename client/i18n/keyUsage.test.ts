import { describe, expect, it } from 'vitest';
import { NOT_TEXT_KEYS, scanKeyUsage, unknownKeyUses } from './keyUsage';

const SECTIONS = new Set(['nav', 'usability', 'recovery', 'account', 'app']);
const KNOWN = {
  keys: new Set(['nav.inbox', 'usability.updateFailed', 'account.role.owner', 'app.name']),
  prefixes: new Set(['nav.', 'account.role.']),
  notTexts: NOT_TEXT_KEYS,
};

function problemsIn(source: string, fileName: string): string[] {
  return unknownKeyUses(scanKeyUsage(source, fileName, SECTIONS), fileName, KNOWN);
}

describe('scanKeyUsage', () => {
  it('finds literal keys, template keys without substitutions and prefixes of built keys', () => {
    const usage = scanKeyUsage(
      [
        "const a = t('nav.inbox');",
        'const b = i18n.t(`app.name`, { n: 1 });',
        'const c = t(`nav.${id}`);',
        "const d = $t('whatever');",
        'const e = `account.role.${role}`;',
        "const f = 'usability.updateFailed';",
        "const g = 'nav';",
        "const h = 'other.thing';",
      ].join('\n'),
      'a.ts',
      SECTIONS,
    );
    expect(usage.keys).toEqual([
      { text: 'nav.inbox', line: 1 },
      { text: 'app.name', line: 2 },
      { text: 'whatever', line: 4 },
      { text: 'usability.updateFailed', line: 6 },
    ]);
    expect(usage.prefixes).toEqual([
      { text: 'nav.', line: 3 },
      { text: 'account.role.', line: 5 },
    ]);
  });

  it('reads the template and both scripts of a component, not its comments or plain text', () => {
    const source = [
      '<template>',
      '  <!-- {{ t("nav.commented") }} -->',
      '  <p>nav.plainText</p>',
      '  <button :aria-label="t(\'nav.labelTypo\')" @click="go(\'nav.inbox\')">{{ $t("nav.mustacheTypo") }}</button>',
      '  <li v-for="id in ids" :key="id">{{ t(`nav.${id}`) }}</li>',
      '</template>',
      '<script lang="ts">',
      "export const MENU = ['nav.scriptTypo'];",
      '</script>',
      '<script setup lang="ts">',
      '// t("nav.lineComment")',
      '/* t("nav.blockComment") */',
      "const label = t('nav.setupTypo');",
      '</script>',
    ].join('\n');
    const usage = scanKeyUsage(source, 'Menu.vue', SECTIONS);
    expect(usage.keys.map((k) => `${k.text}@${k.line}`).sort()).toEqual(
      ['nav.inbox@4', 'nav.labelTypo@4', 'nav.mustacheTypo@4', 'nav.scriptTypo@8', 'nav.setupTypo@13'].sort(),
    );
    expect(usage.prefixes).toEqual([{ text: 'nav.', line: 5 }]);
  });
});

describe('unknownKeyUses', () => {
  it.each([
    ['a typo key in a .ts file', 'a.ts', "t('nav.inbx');", ['a.ts:1: "nav.inbx"']],
    [
      'a typo key in a .vue template',
      'B.vue',
      '<template>\n  <p>{{ t("nav.Inbox") }}</p>\n</template>',
      ['B.vue:2: "nav.Inbox"'],
    ],
    [
      'a key held in a table',
      'c.ts',
      "const items = [{ label: 'usability.updateFaild' }];",
      ['c.ts:1: "usability.updateFaild"'],
    ],
    ['an undeclared prefix', 'd.ts', 't(`usability.update${kind}`);', ['d.ts:1: "usability.update"']],
    ['a fully dynamic key', 'e.ts', 't(`${section}.title`);', ['e.ts:1: ""']],
    [
      'a known key and a declared prefix',
      'f.ts',
      "t('nav.inbox'); t(`nav.${id}`); t(`account.role.${r}`);",
      [],
    ],
    [
      'an allowlisted command kind',
      'g.ts',
      "bus.run({ kind: 'recovery.put' }); meta('account.adoptedFrom');",
      [],
    ],
    ['a key inside a comment', 'h.ts', "// t('nav.gone')\n/** 'usability.gone' */\nconst x = 1;", []],
    [
      'a string of another shape',
      'i.ts',
      "load('nav'); load('nav.'); load('./nav.inbox'); load('unknown.key');",
      [],
    ],
  ])('%s', (_case, fileName, source, expected) => {
    const problems = problemsIn(source, fileName);
    expect(problems).toHaveLength(expected.length);
    expected.forEach((start, i) =>
      expect(problems[i]).toMatch(new RegExp(`^${start.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`)),
    );
  });

  it('says what to do about an unknown key', () => {
    expect(problemsIn("t('nav.inbx');", 'a.ts')[0]).toContain(
      'add the key or allowlist the identifier, with why',
    );
  });

  it('gives a reason for every allowlisted identifier', () => {
    for (const [identifier, reason] of NOT_TEXT_KEYS) {
      expect(identifier).toMatch(/^[a-z][A-Za-z0-9]*\.[A-Za-z0-9_]+$/);
      expect(reason.length).toBeGreaterThan(10);
    }
  });
});
