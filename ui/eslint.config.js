// One config for the page (ui/) and the end-to-end tests (e2e/), kept here
// because ui/ holds the only install. scripts/lint-page runs it from the
// repository root over both folders; run from ui/ (as an editor does) it
// covers the page alone. Patterns are free of either folder's name so that
// both ways match the same files.
import js from '@eslint/js';
import { defineConfig, globalIgnores } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig([
  globalIgnores(['**/dist/', '**/artifacts/']),
  {
    // A silenced line that no longer needs it is a finding too.
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: { eqeqeq: ['error', 'smart'] },
  },
  {
    // Only the page is TypeScript; the type-aware rules read its tsconfig.
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, tseslint.configs.recommendedTypeChecked, reactHooks.configs.flat.recommended],
    languageOptions: {
      globals: globals.browser,
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
  },
  {
    // Plain ESM on Node: the end-to-end tests and this file.
    files: ['**/*.{js,mjs}'],
    extends: [js.configs.recommended],
    languageOptions: { globals: globals.node },
  },
]);
