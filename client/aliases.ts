import { fileURLToPath } from 'node:url';

// The import names of the client's public surfaces: the core, the shared UI kit, the texts and
// each feature folder. Outside a folder, code imports it only through its index under one of
// these names (tsconfig.json's `paths` mirror this table for the type checker).
const folder = (path: string): string => fileURLToPath(new URL(path, import.meta.url));

// `@core/testing` comes before `@core`: the first name that matches an import wins.
export const clientAliases: Record<string, string> = {
  '@core/testing': folder('./core/testing/index.ts'),
  '@core': folder('./core/index.ts'),
  '@ui': folder('./shell/ui/index.ts'),
  '@shell': folder('./shell/index.ts'),
  '@lists': folder('./lists/index.ts'),
  '@editing': folder('./editing/index.ts'),
  '@settings': folder('./settings/index.ts'),
  '@sync': folder('./sync/index.ts'),
  '@i18n': folder('./i18n/index.ts'),
  '@app': folder('./app/index.ts'),
};
