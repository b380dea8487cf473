import { createContext, useContext, type ReactNode } from "react";
import { browserServices } from "./browser";
import type { PlatformServices } from "./services";

const PlatformContext = createContext<PlatformServices>(browserServices);

/** Replaces the platform services below it; without one the browser services are used. */
export function PlatformProvider({ services, children }: { services: PlatformServices; children: ReactNode }) {
  return <PlatformContext.Provider value={services}>{children}</PlatformContext.Provider>;
}

export function usePlatform(): PlatformServices {
  return useContext(PlatformContext);
}
