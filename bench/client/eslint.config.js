// The client's lint rules, for the benchmark page and its Node driver.
import client from '../../client/eslint.config.js';

export default [
  { ignores: ['.build/**', 'results/**'] },
  ...client,
  {
    files: ['run.mjs'],
    languageOptions: {
      globals: { console: 'readonly', process: 'readonly', URL: 'readonly', window: 'readonly' },
    },
  },
];
