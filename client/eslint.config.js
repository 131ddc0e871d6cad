import { join } from 'node:path';
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import vue from 'eslint-plugin-vue';
import prettier from 'eslint-config-prettier';
import importX from 'eslint-plugin-import-x';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';

const client = `${import.meta.dirname}/`;
const at = (path) => join(import.meta.dirname, path);

// The feature folders: outside its own folder, each is imported only through its index.
const FEATURES = ['shell', 'lists', 'editing', 'settings', 'sync', 'i18n', 'app'];

// The core's layers, lowest first. A module may import its own level and the levels below,
// never one above. createEngine.ts, the composition root that hands every operation module's
// handlers to the engine, sits between the operations and the stores; index.ts, the public
// surface, and testing/ sit above everything. The file services stand with the stores: they
// write attachment rows through the operations and make the engines' and scopes' page instances.
const CORE_LAYERS = [
  ['model', 'kernel', 'util', 'text', 'ports'],
  ['db', 'repo', 'platform'],
  ['engine', 'update', 'notifications'],
  ['ops', 'sync', 'backup'],
  ['createEngine.ts'],
  ['stores', 'accounts', 'reminders', 'files'],
];
const CORE_TOP = ['index.ts', 'testing'];
const corePath = (name) => at(`./core/${name}`);

const coreLayerZones = CORE_LAYERS.slice(0, -1).map((level, index) => ({
  target: level.map(corePath),
  from: [...CORE_LAYERS.slice(index + 1).flat(), ...CORE_TOP].map(corePath),
  message: `The core's layers point one way: ${level.join(', ')} must not import a layer above.`,
}));

const topLayerZone = {
  target: CORE_LAYERS.at(-1).map(corePath),
  from: CORE_TOP.map(corePath),
  message: 'Core modules never import the public index or the test surface.',
};

const coreImportsNoFeature = {
  target: at('./core'),
  from: FEATURES.map((feature) => at(`./${feature}`)),
  message: 'The core imports no feature.',
};

// Globs over every file of the client outside one top folder (and its files at the root).
const outside = (folder) => [`${client}!(${folder})/**/*`, `${client}*.*`];

const deepCoreImports = {
  target: outside('core'),
  from: at('./core'),
  except: ['./index.ts', './testing/index.ts'],
  message: 'Import the core as @core (its test surface as @core/testing), never a module inside it.',
};

// The shell's second surface is the UI kit's index, imported as @ui; its testing/ folder holds the
// painted page the tests of every layer draw on.
const featureInternals = FEATURES.map((feature) => ({
  target: outside(feature),
  from: at(`./${feature}`),
  except: feature === 'shell' ? ['./index.ts', './ui/index.ts', './testing'] : ['./index.ts'],
  message: `Import ${feature} only through its index, as @${feature}.`,
}));

const uiKitInternals = {
  target: [...outside('shell'), `${client}shell/!(ui)/**/*`, `${client}shell/*.*`],
  from: at('./shell/ui'),
  except: ['./index.ts'],
  message: 'Import the UI kit only through its index, as @ui.',
};

// The client's folders in layers, lowest first: each imports only the layers below it, never one
// above nor one beside it. The shell's UI kit is a layer of its own below the rest of the shell (the
// base); the application (start-up, frame, sidebar, palette, shortcuts, router) is the top and the
// only folder that imports screens. Tests may reach up for the real route table.
const CLIENT_LAYERS = [
  ['core'],
  ['i18n'],
  ['shell/ui'],
  ['sync'],
  ['shell'],
  ['editing'],
  ['lists', 'settings'],
  ['app'],
];
// A folder's files, as globs: the base is the shell without its kit.
const layerFiles = (folder) =>
  folder === 'shell' ? [`${client}shell/!(ui)/**/*`, `${client}shell/*.*`] : [`${client}${folder}/**/*`];

const clientLayerZones = CLIENT_LAYERS.flatMap((level, index) =>
  level.map((folder) => ({
    target: layerFiles(folder),
    from: [...CLIENT_LAYERS.slice(index + 1).flat(), ...level.filter((other) => other !== folder)].flatMap(
      layerFiles,
    ),
    message: `The client's layers point one way (${CLIENT_LAYERS.map((names) => names.join(', ')).join(' ← ')}): ${folder} imports only the layers below it.`,
  })),
).filter((zone) => zone.from.length > 0);

// The components a list draws once for each of its items.
const LIST_ROWS = ['lists/row/ItemRow.vue', 'editing/completion/CheckControl.vue'];

const REKA_UI = {
  name: 'reka-ui',
  message: 'Only the UI kit (client/shell/ui) imports reka-ui; add a wrapper there.',
};
const CORE_TESTING = { name: '@core/testing', message: "The core's fakes and fixtures are for tests only." };
const TEST_FILES = ['**/*.test.ts', '**/*.bench.ts'];
const ENTRY_MODULES = [
  'app/main.ts',
  'app/startup/chunkReload.ts',
  'app/startup/loadClient.ts',
  'app/startup/startupFailure.ts',
  'app/startup/unhandledErrors.ts',
  'app/router/chunkReloadStamp.ts',
];

export default tseslint.config(
  { ignores: ['node_modules/**', '../dist/**', 'assets/public/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...vue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
    // The type checker knows the browser's globals (Event, KeyboardEvent, ...), as in .ts files.
    rules: { 'no-undef': 'off' },
  },
  {
    rules: {
      '@typescript-eslint/no-explicit-any': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      // Texts and their parameters carry user input (titles, names): never render them as HTML.
      'vue/no-v-html': 'error',
    },
  },
  {
    files: ['**/*.{ts,vue}'],
    plugins: { 'import-x': importX },
    // The import checks parse the .vue files a module imports with these options too.
    languageOptions: { parserOptions: { parser: tseslint.parser } },
    settings: {
      'import-x/extensions': ['.ts', '.vue', '.js', '.mjs'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts'], 'vue-eslint-parser': ['.vue'] },
      'import-x/resolver-next': [
        createTypeScriptImportResolver({
          project: at('./tsconfig.json'),
          extensions: ['.ts', '.vue', '.js'],
        }),
      ],
    },
    rules: {
      // Every import counts, type-only ones and those of .vue script blocks included.
      'import-x/no-cycle': ['error', { ignoreExternal: true, includeTypes: true }],
      'no-restricted-imports': ['error', { paths: [REKA_UI, CORE_TESTING] }],
    },
  },
  {
    // What the entry module imports statically loads before the window's first paint: only the
    // listeners and the failure message, never a library or a feature (they come with startClient).
    files: ENTRY_MODULES,
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '^[^.]',
              message:
                "The entry module's static imports load before the first paint: libraries and features belong in startup/startClient.ts.",
            },
          ],
        },
      ],
    },
  },
  {
    // A button is the kit's Button or IconButton, which give it its type, focus ring and looks;
    // only the kit draws the element itself. The rows of a list are buttons by design: a list
    // mounts thousands of them, and a component for each of their buttons would slow its first
    // paint.
    files: ['**/*.vue'],
    ignores: ['shell/ui/**', ...LIST_ROWS],
    rules: {
      'vue/no-restricted-html-elements': [
        'error',
        { element: ['button'], message: "Use the kit's Button or IconButton (@ui), not a raw <button>." },
      ],
    },
  },
  {
    files: ['shell/ui/**/*.{ts,vue}'],
    rules: { 'no-restricted-imports': ['error', { paths: [CORE_TESTING] }] },
  },
  {
    // Tests, and the helpers a feature keeps for its tests in its testing/ folder.
    files: [...TEST_FILES, '*/testing/**/*.ts'],
    rules: { 'no-restricted-imports': ['error', { paths: [REKA_UI] }] },
  },
  {
    files: TEST_FILES.map((pattern) => `shell/ui/${pattern}`),
    rules: { 'no-restricted-imports': 'off' },
  },
  {
    files: ['**/*.{ts,vue}'],
    ignores: ['core/**'],
    rules: {
      'import-x/no-restricted-paths': [
        'error',
        { zones: [deepCoreImports, ...featureInternals, uiKitInternals, ...clientLayerZones] },
      ],
    },
  },
  {
    // Tests and their helpers may reach up a layer (the application's route table), never inside.
    files: [...TEST_FILES, '*/testing/**'],
    ignores: ['core/**'],
    rules: {
      'import-x/no-restricted-paths': [
        'error',
        { zones: [deepCoreImports, ...featureInternals, uiKitInternals] },
      ],
    },
  },
  {
    files: ['core/**/*.ts'],
    ignores: [...TEST_FILES, 'core/testing/**'],
    rules: {
      'import-x/no-restricted-paths': [
        'error',
        { zones: [...coreLayerZones, topLayerZone, coreImportsNoFeature] },
      ],
    },
  },
  prettier,
);
