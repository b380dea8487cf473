// The page-to-host command bridge and the host's report on the storage. The
// desktop host injects both before any page script runs; in an ordinary
// browser they are absent.
import type { StorageHealth } from "./services";

export interface HostBridge {
  /** Resolves with the host's JSON answer or rejects with its error text. */
  invoke(name: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    murmurelHost?: HostBridge;
    murmurelStorage?: StorageHealth;
  }
}

/** The host's report on the disk under the local storage, or undefined without the desktop host. */
export function hostStorageHealth(): StorageHealth | undefined {
  if (typeof window === "undefined") return undefined;
  const health = window.murmurelStorage;
  if (health == null || typeof health.current !== "function" || typeof health.subscribe !== "function") return undefined;
  return health;
}

/**
 * The host's bridge, or null when the interface runs without the desktop
 * host. Calls whose arguments hold text that is not well-formed Unicode are
 * refused here: the host reads calls as UTF-8 JSON, cannot read a lone
 * surrogate, and so could not answer the call.
 */
export function hostBridge(): HostBridge | null {
  if (typeof window === "undefined") return null;
  const bridge = window.murmurelHost;
  if (bridge == null || typeof bridge.invoke !== "function") return null;
  return {
    invoke(name, args) {
      const where = illFormedTextIn(args);
      if (where === null) return bridge.invoke(name, args);
      return Promise.reject(
        new Error(`${name} was not called: ${where} holds text that is not well-formed Unicode (a lone surrogate).`),
      );
    },
  };
}

// The one kind of file the interface saves is a workspace configuration.
const SAVE_FILTERS = [{ name: "Murmurel config", extensions: ["json"] }];

/**
 * Saves `text` through the host: its save dialog ("plugin:dialog|save") with
 * `suggestedName` as the default, then `write_file` at the chosen path. False
 * when the dialog gives no path; rejects with the host's failure unchanged.
 */
export async function saveWithHost(bridge: HostBridge, text: string, suggestedName: string): Promise<boolean> {
  const path = await bridge.invoke("plugin:dialog|save", {
    options: { defaultPath: suggestedName, filters: SAVE_FILTERS },
  });
  if (typeof path !== "string" || path === "") return false;
  await bridge.invoke("write_file", { path, contents: text });
  return true;
}

// With the u flag a surrogate pair reads as one code point, so only a lone
// surrogate matches.
const LONE_SURROGATE = /\p{Cs}/u;

// String.prototype.isWellFormed where the engine has it (several times faster
// than the expression over an export-sized text), else the expression.
const nativeWellFormed = (String.prototype as { isWellFormed?: (this: string) => boolean }).isWellFormed;
const hasLoneSurrogate = (text: string): boolean => (nativeWellFormed ? !nativeWellFormed.call(text) : LONE_SURROGATE.test(text));

/**
 * Where in `value` a string (member name or value) holds a lone surrogate,
 * as a path such as "args.options.filters[0].name"; null when there is none.
 * Walks with its own stack, as arguments may nest deeply.
 */
export function illFormedTextIn(value: unknown): string | null {
  const stack: [unknown, string][] = [[value, "args"]];
  const seen = new Set<object>();
  while (stack.length > 0) {
    const [item, path] = stack.pop()!;
    if (typeof item === "string") {
      if (hasLoneSurrogate(item)) return path;
    } else if (typeof item === "object" && item !== null && !seen.has(item)) {
      seen.add(item);
      if (Array.isArray(item)) {
        item.forEach((entry, index) => stack.push([entry, `${path}[${index}]`]));
      } else {
        for (const [key, member] of Object.entries(item)) {
          if (hasLoneSurrogate(key)) return `${path} (a member name)`;
          stack.push([member, `${path}.${key}`]);
        }
      }
    }
  }
  return null;
}
