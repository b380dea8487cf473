import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

// The desktop host compiles the build output into its executable: the entry
// document, the icon, one style sheet and three script modules (the app, React
// and React DOM), with no preload helper or extra chunks.

const RUNTIME_CHUNK = "rolldown-runtime";
const RUNTIME_HOST_CHUNK = "react";
const RUNTIME_BINDING = "__murmurelRuntime";

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** "a as b, c" -> [["a", "b"], ["c", "c"]] (local or imported name first). */
function specifiers(list: string): [string, string][] {
  return list
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part.length > 0)
    .map((part) => {
      const [left, right] = part.split(/\s+as\s+/);
      return [left.trim(), (right ?? left).trim()];
    });
}

/**
 * Rolldown puts its CommonJS interop helpers in a tiny chunk of their own as
 * soon as two chunks hold CommonJS code (React and React DOM do). Code
 * splitting groups never see that module, so it is folded into the React chunk
 * after the bundle is rendered: the helpers run in a closure at the top of that
 * chunk, which exports them as one object that the other chunks read from. Any
 * shape this does not recognise fails the build instead of shipping a broken
 * bundle.
 */
function foldRuntimeChunk(): Plugin {
  return {
    name: "murmurel-fold-runtime-chunk",
    enforce: "post",
    generateBundle(_options, bundle) {
      const chunks = Object.values(bundle).flatMap((item) => (item.type === "chunk" ? [item] : []));
      const runtime = chunks.find((chunk) => chunk.name === RUNTIME_CHUNK);
      if (!runtime) return;
      const host = chunks.find((chunk) => chunk.name === RUNTIME_HOST_CHUNK && !chunk.isEntry);
      if (!host) this.error(`cannot fold ${runtime.fileName}: no "${RUNTIME_HOST_CHUNK}" chunk`);
      if (runtime.imports.length > 0) this.error(`cannot fold ${runtime.fileName}: it imports other chunks`);

      const exportMatch = /export\s*\{([^}]*)\}\s*;?\s*$/.exec(runtime.code);
      if (!exportMatch) this.error(`cannot fold ${runtime.fileName}: no trailing export list`);
      const body = runtime.code.slice(0, exportMatch.index);
      const members = specifiers(exportMatch[1]).map(([local, exported]) => `${JSON.stringify(exported)}:${local}`);
      const closure = `var ${RUNTIME_BINDING}=(()=>{${body}\nreturn{${members.join(",")}}})();\n`;

      const runtimeBase = runtime.fileName.slice(runtime.fileName.lastIndexOf("/") + 1);
      const hostBase = host.fileName.slice(host.fileName.lastIndexOf("/") + 1);
      const importPattern = new RegExp(`import\\s*\\{([^}]*)\\}\\s*from\\s*["']\\./${escapeRegExp(runtimeBase)}["'];?`, "g");
      const destructure = (list: string) =>
        `var{${specifiers(list)
          .map(([imported, local]) => `${imported}:${local}`)
          .join(",")}}=`;

      for (const chunk of chunks) {
        if (chunk === runtime || !chunk.imports.includes(runtime.fileName)) continue;
        let found = false;
        if (chunk === host) {
          chunk.code = chunk.code.replace(importPattern, (_all, list: string) => {
            found = true;
            return `${destructure(list)}${RUNTIME_BINDING};`;
          });
          chunk.code = `${closure}${chunk.code}\nexport{${RUNTIME_BINDING}};`;
        } else {
          chunk.code = chunk.code.replace(importPattern, (_all, list: string) => {
            found = true;
            return `import{${RUNTIME_BINDING} as ${RUNTIME_BINDING}}from"./${hostBase}";${destructure(list)}${RUNTIME_BINDING};`;
          });
          chunk.imports = [...new Set(chunk.imports.map((name) => (name === runtime.fileName ? host.fileName : name)))];
        }
        if (!found) this.error(`cannot fold ${runtime.fileName}: ${chunk.fileName} imports it in an unknown form`);
      }
      host.imports = host.imports.filter((name) => name !== runtime.fileName);
      delete bundle[runtime.fileName];

      // The entry document lists every chunk for preloading; drop the folded one.
      for (const item of Object.values(bundle)) {
        if (item.type !== "asset" || !item.fileName.endsWith(".html") || typeof item.source !== "string") continue;
        item.source = item.source.replace(
          new RegExp(`\\s*<link rel="modulepreload"[^>]*href="/${escapeRegExp(runtime.fileName)}"[^>]*>`, "g"),
          "",
        );
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), foldRuntimeChunk()],
  server: { port: 5180, strictPort: true, host: "127.0.0.1" },
  preview: { port: 5181, strictPort: true, host: "127.0.0.1" },
  build: {
    // A developer can build into a folder of their own (see e2e/globalSetup.ts).
    outDir: process.env.MURMUREL_UI_OUT ?? "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        manualChunks(id: string) {
          if (/node_modules[\\/](react-dom|scheduler)[\\/]/.test(id)) return "react-dom";
          if (/node_modules[\\/]react[\\/]/.test(id)) return "react";
          return undefined;
        },
      },
    },
  },
});
