import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The open-source libraries the client ships, read at build time from the production
// dependencies of client/package.json and each installed package's own manifest, so that the
// about page's list follows the dependencies without being kept by hand.

export interface OpenSourceLibrary {
  name: string;
  version: string;
  license: string;
  author: string | null;
  homepage: string | null;
}

const PACKAGE_JSON = fileURLToPath(new URL('./package.json', import.meta.url));

type Manifest = {
  version?: unknown;
  license?: unknown;
  author?: unknown;
  homepage?: unknown;
  repository?: unknown;
  dependencies?: Record<string, string>;
};

const text = (value: unknown): string | null =>
  typeof value === 'string' && value.trim() !== '' ? value.trim() : null;
const field = (value: unknown, key: string): string | null =>
  text(value) ??
  (typeof value === 'object' && value !== null ? text((value as Record<string, unknown>)[key]) : null);

function webAddress(manifest: Manifest): string | null {
  const address = text(manifest.homepage) ?? field(manifest.repository, 'url');
  if (address === null) return null;
  const plain = address.replace(/^git\+/, '').replace(/\.git(#.*)?$/, '');
  if (/^https?:\/\//.test(plain)) return plain;
  // The registry's short forms: "owner/name" and "github:owner/name".
  const short = /^(?:github:)?([\w.-]+\/[\w.-]+)$/.exec(plain);
  return short ? `https://github.com/${short[1]}` : null;
}

/** One entry per production dependency, in alphabetical order of name. */
export function openSourceLibraries(packageJson: string = PACKAGE_JSON): OpenSourceLibrary[] {
  const own = JSON.parse(readFileSync(packageJson, 'utf8')) as Manifest;
  const modules = join(dirname(packageJson), 'node_modules');
  return Object.keys(own.dependencies ?? {})
    .sort((a, b) => a.localeCompare(b, 'en'))
    .map((name) => {
      const manifest = JSON.parse(readFileSync(join(modules, name, 'package.json'), 'utf8')) as Manifest;
      return {
        name,
        version: text(manifest.version) ?? '',
        license: field(manifest.license, 'type') ?? 'UNLICENSED',
        author: field(manifest.author, 'name'),
        homepage: webAddress(manifest),
      };
    });
}
