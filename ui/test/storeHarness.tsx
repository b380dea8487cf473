// Renders a view against a real store fed by in-memory storage, with a file
// chooser that hands out prepared files.
import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import type { WorkspaceState } from "../src/store/model";
import { STORAGE_KEY } from "../src/store/persistence";
import { createSeedState } from "../src/store/seed";
import { StoreProvider } from "../src/store/StoreProvider";
import { browserServices } from "../src/platform/browser";
import { PlatformProvider } from "../src/platform/PlatformProvider";
import type { ChosenFile, PlatformServices } from "../src/platform/services";

export function chosenFile(name: string, type: string, bytes: number | Uint8Array<ArrayBuffer>): ChosenFile {
  const content = typeof bytes === "number" ? new Uint8Array(bytes) : bytes;
  const blob = new Blob([content], { type });
  return { name, type, size: blob.size, content: blob };
}

export const PNG_BYTES = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
export const PNG_DATA_URL = "data:image/png;base64,iVBORw0KGgoBAgM=";

export interface HarnessOptions {
  state?: WorkspaceState;
  /** What each press of an upload button picks, in order; null is a cancelled chooser. */
  files?: (ChosenFile | null)[];
  readAsDataUrl?: PlatformServices["readAsDataUrl"];
  /** Replaces platform services one by one, after everything above. */
  services?: Partial<PlatformServices>;
}

export function renderWithStore(ui: ReactElement, options: HarnessOptions = {}) {
  const entries = new Map<string, string>();
  entries.set(STORAGE_KEY, JSON.stringify(options.state ?? createSeedState()));
  const files = [...(options.files ?? [])];
  const services: PlatformServices = {
    ...browserServices,
    storage: { get: (key) => entries.get(key) ?? null, set: (key, value) => void entries.set(key, value) },
    chooseFile: async () => (files.length > 0 ? files.shift()! : null),
    readAsDataUrl: options.readAsDataUrl ?? browserServices.readAsDataUrl,
    saveTextFile: async () => true,
    ...options.services,
  };
  const result = render(
    <PlatformProvider services={services}>
      <StoreProvider>{ui}</StoreProvider>
    </PlatformProvider>,
  );
  return {
    ...result,
    /** The state as last written to storage. */
    stored: (): WorkspaceState => JSON.parse(entries.get(STORAGE_KEY)!),
    /** Queues further choices for the file chooser. */
    queueFiles: (...more: (ChosenFile | null)[]) => files.push(...more),
  };
}
