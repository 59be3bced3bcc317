/// <reference types="vitest/config" />
import { defineConfig } from 'vite';

// React 19's automatic JSX runtime through Vite's own transform; no plugin needed.
// The build target stays Vite's default: a lower one rewrites the oklch colours.
export default defineConfig({
  oxc: {
    jsx: { runtime: 'automatic' },
  },
  build: {
    rolldownOptions: {
      onwarn(warning, defaultHandler) {
        // Radix and lucide mark their modules "use client"; it means nothing in a single page.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        defaultHandler(warning);
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test/setup.ts'],
    restoreMocks: true,
  },
});
