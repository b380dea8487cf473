import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The desktop host compiles the build output into its executable: the entry
// document, the icon, one style sheet and three script modules (the app, React
// and React DOM), with no preload helper or extra chunks.
export default defineConfig({
  plugins: [react()],
  server: { port: 5180, strictPort: true, host: "127.0.0.1" },
  preview: { port: 5181, strictPort: true, host: "127.0.0.1" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        manualChunks(id: string) {
          if (/node_modules[\\/](react-dom|scheduler)[\\/]/.test(id)) return "react-dom";
          if (/node_modules[\\/]react[\\/]/.test(id) || id.includes("rolldown/runtime")) return "react";
          return undefined;
        },
      },
    },
  },
});
