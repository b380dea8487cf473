// The page-to-host command bridge. The desktop host injects it before any page
// script runs; in an ordinary browser it is absent.

export interface HostBridge {
  /** Resolves with the host's JSON answer or rejects with its error text. */
  invoke(name: string, args: object): Promise<unknown>;
}

declare global {
  interface Window {
    murmurelHost?: HostBridge;
  }
}

/** The host's bridge, or null when the interface runs without the desktop host. */
export function hostBridge(): HostBridge | null {
  if (typeof window === "undefined") return null;
  const bridge = window.murmurelHost;
  return bridge != null && typeof bridge.invoke === "function" ? bridge : null;
}
