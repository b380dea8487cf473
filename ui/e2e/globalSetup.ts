import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { preview, type PreviewServer } from "vite";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    baseUrl: string;
  }
}

let server: PreviewServer | undefined;

/** Serves the built interface on a free loopback port for the whole run. */
export async function setup(project: TestProject) {
  const root = resolve(import.meta.dirname, "..");
  // MURMUREL_UI_OUT names another build folder, as it does for the build itself.
  const outDir = resolve(root, process.env.MURMUREL_UI_OUT ?? "dist");
  if (!existsSync(resolve(outDir, "index.html"))) {
    throw new Error(`${outDir} is missing: run \`npm run build\` before the browser tests`);
  }
  server = await preview({
    root,
    configFile: false,
    build: { outDir },
    logLevel: "silent",
    preview: { host: "127.0.0.1", port: 0, strictPort: false },
  });
  const address = server.httpServer.address();
  if (!address || typeof address === "string") throw new Error("preview server has no port");
  project.provide("baseUrl", `http://127.0.0.1:${address.port}`);
}

export async function teardown() {
  await server?.close();
}
