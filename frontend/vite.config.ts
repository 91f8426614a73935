import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

export default defineConfig({
  // Relative asset URLs: dist/ is served from the root of the shell's own
  // scheme (tandrel://app/index.html), by the dev server, or by any static
  // server, and the page never needs to know which.
  base: "./",
  plugins: [react(), tailwindcss()],
  server: { port: 1420, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, sourcemap: true },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    mockReset: true,
    restoreMocks: true,
    unstubGlobals: true,
  },
});
