// An axe scan of every screen and every dialog and menu state: no violation
// of impact "serious" or "critical" other than the named contrasts of the
// fixed palette. Those and the lesser ones are printed at the end, for a
// person to read.
import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { chooseFile } from "./dialogFiles";
import { firstStartState, menuEntry, openPeopleManager, openWorkspaceSettings, storedStateScript, useApp } from "./harness";

const app = useApp();

type Setup = (page: Page) => Promise<unknown>;

const click = (page: Page, role: "button" | "menuitem", name: string) => page.getByRole(role, { name, exact: true }).first().click();

const sidebarButton = (page: Page, name: string) => page.locator(".sidebar-scroll").getByRole("button", { name, exact: true }).click();

async function openRowTool(page: Page, text: string, tool: string) {
  const row = page.locator(".message", { hasText: text }).first();
  await row.hover();
  await row.getByRole("button", { name: tool }).click();
}

const importFile = (content: string) => async (page: Page) => {
  const file = { name: "workspace.json", mimeType: "application/json", buffer: Buffer.from(content) };
  await chooseFile(page, await menuEntry(page, "Import configuration…"), file);
  await page.getByRole("dialog").waitFor();
};

const SCREENS: [name: string, setup: Setup][] = [
  ["the seed workspace on its first channel", async () => {}],
  ["a private channel", (page) => sidebarButton(page, "🔒 design")],
  ["a one-to-one conversation", (page) => sidebarButton(page, "Odile Marsh")],
  ["a group conversation", (page) => sidebarButton(page, "Odile Marsh, Rufus Penhale")],
  ...["Threads", "Huddles", "Drafts & sent", "Directories"].map((name): [string, Setup] => [
    `the ${name} placeholder`,
    (page) => page.locator(".shortcut-item", { hasText: name }).click(),
  ]),
  ...["DMs", "Activity", "Later", "Files", "More"].map((name): [string, Setup] => [
    `the ${name} rail placeholder`,
    (page) => page.locator(".rail-item", { hasText: name }).click(),
  ]),
  ["the workspace menu", (page) => page.locator(".workspace-title").click()],
  ["the emoji picker", (page) => openRowTool(page, "release notes", "Add reaction")],
  ["the message editor", (page) => openRowTool(page, "release notes", "Edit message")],
  ["the create-channel dialog", (page) => click(page, "button", "Create channel")],
  [
    "the create-channel dialog with its error",
    async (page) => {
      await click(page, "button", "Create channel");
      await click(page, "button", "Create");
    },
  ],
  [
    "the new-message dialog with a person picked",
    async (page) => {
      await click(page, "button", "New message");
      await page.locator(".compose-row").first().click();
    },
  ],
  ["the people manager", (page) => openPeopleManager(page)],
  [
    "the delete confirmation",
    async (page) => {
      const dialog = await openPeopleManager(page);
      await dialog.getByRole("button", { name: "Delete" }).last().click();
    },
  ],
  ["the add-user form", async (page) => (await menuEntry(page, "Add user")).click()],
  [
    "the add-user form with its error",
    async (page) => {
      await (await menuEntry(page, "Add user")).click();
      await click(page, "button", "Add user");
    },
  ],
  [
    "the edit-user form",
    async (page) => {
      const dialog = await openPeopleManager(page);
      await dialog.getByRole("button", { name: "Edit" }).first().click();
    },
  ],
  ["the workspace settings", (page) => openWorkspaceSettings(page)],
  [
    "the import confirmation",
    importFile(
      JSON.stringify({
        workspace: { name: "Other", logo: null },
        users: [],
        channels: [],
        dmGroups: [],
        currentUserId: "",
        messages: {},
      }),
    ),
  ],
  ["the import error", importFile("{ not json")],
];

/**
 * Contrast findings that the app's fixed palette makes, left as they are and
 * printed with the lesser ones; any other serious finding fails the scan.
 */
const PALETTE_CONTRASTS: readonly { selector: string; reason: string }[] = [
  { selector: ".btn-primary", reason: "white text on the palette's green #2eb67d (2.6:1)" },
  { selector: ".btn-ghost.danger:hover", reason: "the danger red #e01e5a on the hover grey #f5f5f5 (4.2:1)" },
];

/** Lesser violations by screen, printed once all screens are scanned. */
const lesser: string[] = [];

afterAll(() => {
  if (lesser.length > 0) console.log(`Findings left as they are:\n${lesser.join("\n")}`);
});

/** The reason a palette contrast is known, when the element at `target` is one. */
async function paletteReason(page: Page, target: string): Promise<string | undefined> {
  for (const { selector, reason } of PALETTE_CONTRASTS) {
    if (
      await page
        .locator(target)
        .first()
        .evaluate((element, known) => element.matches(known), selector)
    )
      return reason;
  }
  return undefined;
}

describe("accessibility scan", () => {
  it.each(SCREENS)("%s has no serious or critical violation beyond the palette's contrasts", async (screen, setup) => {
    // A seed with one private channel, so its lock row is scanned too.
    const state = await firstStartState(app);
    state.channels = state.channels.map((channel) => (channel.id === "c_design" ? { ...channel, isPrivate: true } : channel));
    const page = await app.open({ init: storedStateScript(state) });
    await page.locator(".messages").waitFor();
    await setup(page);
    // Let the state the setup brought be drawn before the scan.
    await page.evaluate(() => new Promise(requestAnimationFrame));
    const { violations } = await new AxeBuilder({ page }).analyze();
    const found: string[] = [];
    for (const violation of violations) {
      for (const node of violation.nodes) {
        const target = node.target.join(" ");
        const known = violation.id === "color-contrast" ? await paletteReason(page, target) : undefined;
        const text = `${violation.impact} ${violation.id}: ${violation.help} (${target})`;
        const grave = violation.impact === "serious" || violation.impact === "critical";
        if (grave && known === undefined) found.push(text);
        else lesser.push(`${screen}: ${text}${known ? ` — ${known}` : ""}`);
      }
    }
    expect(found).toEqual([]);
  });
});
