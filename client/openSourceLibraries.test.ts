import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { openSourceLibraries } from './openSourceLibraries';

function project(dependencies: Record<string, object>): string {
  const root = mkdtempSync(join(tmpdir(), 'open-source-'));
  const names = Object.fromEntries(Object.keys(dependencies).map((name) => [name, '^1.0.0']));
  writeFileSync(
    join(root, 'package.json'),
    JSON.stringify({ dependencies: names, devDependencies: { vitest: '1' } }),
  );
  for (const [name, manifest] of Object.entries(dependencies)) {
    mkdirSync(join(root, 'node_modules', name), { recursive: true });
    writeFileSync(join(root, 'node_modules', name, 'package.json'), JSON.stringify(manifest));
  }
  return join(root, 'package.json');
}

describe('openSourceLibraries', () => {
  it('lists the production dependencies by name with their licence, author and address', () => {
    const file = project({
      zeta: { version: '2.1.0', license: 'MIT', author: 'Zed', homepage: 'https://zeta.example' },
      '@scope/alpha': {
        version: '1.0.0',
        license: { type: 'Apache-2.0' },
        author: { name: 'Al' },
        repository: { url: 'git+https://github.com/scope/alpha.git' },
      },
      beta: { version: '0.3.0', license: 'BSD-3-Clause', repository: 'owner/beta' },
      gamma: { version: '1.0.0', repository: 'ssh://git@host/x' },
    });
    expect(openSourceLibraries(file)).toEqual([
      {
        name: '@scope/alpha',
        version: '1.0.0',
        license: 'Apache-2.0',
        author: 'Al',
        homepage: 'https://github.com/scope/alpha',
      },
      {
        name: 'beta',
        version: '0.3.0',
        license: 'BSD-3-Clause',
        author: null,
        homepage: 'https://github.com/owner/beta',
      },
      { name: 'gamma', version: '1.0.0', license: 'UNLICENSED', author: null, homepage: null },
      { name: 'zeta', version: '2.1.0', license: 'MIT', author: 'Zed', homepage: 'https://zeta.example' },
    ]);
  });
});
