import { describe, expect, it } from "vitest";
import { storedStateScript, storedText, useApp } from "./harness";

const app = useApp();

describe("start-up", () => {
  it("shows the seed workspace on a first start and stores it at once", async () => {
    const page = await app.open();
    await expect.poll(() => page.title()).toBe("Murmurel");
    await page.getByText("Fernwick HQ").first().waitFor();
    const stored = await storedText(page);
    expect(JSON.parse(stored!).workspace.name).toBe("Fernwick HQ");
  });

  it("restores a stored workspace instead of the seed", async () => {
    const state = {
      workspace: { name: "Acme Labs", logo: null },
      users: [],
      channels: [],
      dmGroups: [],
      currentUserId: "",
      messages: {},
    };
    const page = await app.open({ init: storedStateScript(state) });
    await page.getByText("Acme Labs").first().waitFor();
  });
});
