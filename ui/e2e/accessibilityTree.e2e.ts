// The accessibility tree that Chromium hands to assistive technology, read
// through the DevTools protocol in each main state: roles and names of the
// message list, the fields and the workspace title, and nothing outside an
// open dialog. Then a walk with keys alone through the flows that used to
// drop the focus, where the focus never rests on the page body.
import type { CDPSession, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fillOriginStorage, storedState, useApp } from "./harness";
import { wellFormed } from "../test/wellFormed";

const app = useApp();

interface AXValue {
  value?: unknown;
}
interface RawNode {
  nodeId: string;
  parentId?: string;
  ignored: boolean;
  role?: AXValue;
  name?: AXValue;
  properties?: { name: string; value: AXValue }[];
  childIds?: string[];
}

/** A node of the tree as a screen reader meets it: ignored nodes are left out. */
interface Node {
  id: string;
  parent: string | undefined;
  role: string;
  name: string;
  props: Record<string, unknown>;
}

const sessions = new WeakMap<Page, CDPSession>();

async function axTree(page: Page): Promise<Node[]> {
  let session = sessions.get(page);
  if (!session) {
    session = await page.context().newCDPSession(page);
    await session.send("Accessibility.enable");
    sessions.set(page, session);
  }
  const { nodes } = (await session.send("Accessibility.getFullAXTree")) as { nodes: RawNode[] };
  return nodes
    .filter((node) => !node.ignored)
    .map((node) => ({
      id: node.nodeId,
      parent: node.parentId,
      role: String(node.role?.value ?? ""),
      name: String(node.name?.value ?? ""),
      props: Object.fromEntries((node.properties ?? []).map((p) => [p.name, p.value.value])),
    }));
}

/** Whether `node` lies inside `ancestor`, following parents through ignored nodes too. */
function inside(all: Map<string, RawNodeLink>, node: string, ancestor: string): boolean {
  for (let at: string | undefined = node; at !== undefined; at = all.get(at)?.parent) if (at === ancestor) return true;
  return false;
}
type RawNodeLink = { parent: string | undefined };

async function links(page: Page): Promise<Map<string, RawNodeLink>> {
  const session = sessions.get(page)!;
  const { nodes } = (await session.send("Accessibility.getFullAXTree")) as { nodes: RawNode[] };
  return new Map(nodes.map((node) => [node.nodeId, { parent: node.parentId }]));
}

const CONTROLS = new Set(["button", "textbox", "combobox", "checkbox", "menuitem", "link", "listitem", "searchbox", "slider"]);

/** Controls in the tree outside the topmost dialog, as "role name". */
async function controlsOutsideDialog(page: Page): Promise<string[]> {
  const nodes = await axTree(page);
  const dialogs = nodes.filter((node) => node.role === "dialog");
  if (dialogs.length === 0) throw new Error("no dialog in the tree");
  const top = dialogs[dialogs.length - 1];
  const parents = await links(page);
  return nodes
    .filter((node) => CONTROLS.has(node.role) && !inside(parents, node.id, top.id))
    .map((node) => `${node.role} ${node.name}`);
}

const named = (nodes: Node[], role: string) => nodes.filter((node) => node.role === role).map((node) => node.name);
/** The focused node below the document, which counts as focused too. */
const focusedNode = (nodes: Node[]) => nodes.filter((node) => node.props.focused === true && node.role !== "RootWebArea").pop();

/** The time of day the page writes for `ts`. */
const timeOf = (page: Page, ts: number) =>
  page.evaluate((t) => new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" }).format(t), ts);

async function openApp(): Promise<Page> {
  const page = await app.open();
  await page.locator(".messages").waitFor();
  return page;
}

/** What is focused, for messages: its label or text, or "BODY". */
const activeElement = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return "BODY";
    return (element.getAttribute("aria-label") ?? element.textContent ?? "").trim() || element.tagName;
  });

describe("Chromium's accessibility tree", () => {
  it("shows the messages as a list whose items are named by author, time and text", async () => {
    const page = await openApp();
    const state = wellFormed(await storedState(page));
    const general = state.messages["channel:c_general"];
    const users = new Map(state.users.map((user) => [user.id, user.displayName]));
    const expected = await Promise.all(
      general.map(async (m) => `${users.get(m.authorId) ?? "Deleted user"} ${await timeOf(page, m.ts)} ${m.text}`),
    );
    const nodes = await axTree(page);
    const list = nodes.find((node) => node.role === "list" && node.name === "Messages");
    expect(list).toBeDefined();
    const items = nodes.filter((node) => node.role === "listitem" && node.parent !== undefined);
    const parents = await links(page);
    const rows = items.filter((node) => inside(parents, node.id, list!.id));
    expect(rows.map((row) => row.name)).toEqual(expected);

    // The focused row: its name stays author, time and text with its bar shown.
    await page.locator(".messages").focus();
    await page.keyboard.press("ArrowUp");
    const focused = focusedNode(await axTree(page));
    expect(focused).toMatchObject({ role: "listitem", name: expected[expected.length - 1] });
    expect(await page.locator(".message:focus .msg-actions").count()).toBe(1);
  });

  it("names the workspace title as a button with its expanded state, in and out of the menu", async () => {
    const page = await openApp();
    const title = (nodes: Node[]) =>
      nodes.filter((node) => node.name === "Fernwick HQ" && !["StaticText", "InlineTextBox"].includes(node.role));
    expect(title(await axTree(page))).toMatchObject([{ role: "button", props: { expanded: false } }]);
    await page.locator(".workspace-title").click();
    const open = await axTree(page);
    expect(title(open)).toMatchObject([{ role: "button", props: { expanded: true } }]);
    // Every entry of the menu is in the tree as a menu item named by its text.
    expect(named(open, "menuitem")).toEqual(await page.locator(".dropdown-item").allTextContents());
    expect(named(open, "menuitem")).toHaveLength(7);
    expect(named(open, "combobox")).toEqual([]);
  });

  it("shows the emoji picker as a group with the focus on its first emoji, and the editor as a named field", async () => {
    const page = await openApp();
    const row = page.locator(".message", { hasText: "release notes" }).first();
    await row.hover();
    await row.getByRole("button", { name: "Add reaction" }).focus();
    await page.keyboard.press("Enter");
    let nodes = await axTree(page);
    const group = nodes.find((node) => node.role === "group" && node.name === "Add reaction");
    expect(group).toBeDefined();
    expect(focusedNode(nodes)).toMatchObject({ role: "button", name: "👍" });

    await page.keyboard.press("Escape");
    await page.locator(".messages").click({ position: { x: 5, y: 5 } });
    const own = page.locator(".message", { hasText: "Tamsin Vale" }).last();
    await own.hover();
    await own.getByRole("button", { name: "Edit message" }).click();
    nodes = await axTree(page);
    expect(focusedNode(nodes)).toMatchObject({ role: "textbox", name: "Edit message" });
  });

  // Each dialog: its name, the names of its fields (the caption alone), and nothing of the page behind it.
  it.each<[string, (page: Page) => Promise<unknown>, string, string[]]>([
    [
      "Create a channel",
      (page) => page.getByRole("button", { name: "Create channel" }).click(),
      "Create a channel",
      ["textbox Name", "textbox Topic (optional)", "checkbox Make private"],
    ],
    ["New message", (page) => page.getByRole("button", { name: "New message" }).first().click(), "New message", []],
    ["Manage users", (page) => page.locator(".rail-avatar").click(), "Manage users", []],
    [
      "Add user",
      async (page) => {
        await page.locator(".workspace-title").click();
        await page.getByRole("menuitem", { name: "Add user" }).click();
      },
      "Add user",
      ["textbox Full name", "textbox Username", "textbox Title", "combobox Status"],
    ],
    [
      "Edit user",
      async (page) => {
        await page.locator(".rail-avatar").click();
        await page.getByRole("button", { name: "Edit", exact: true }).first().click();
      },
      "Edit user",
      ["textbox Full name", "textbox Username", "textbox Title", "combobox Status"],
    ],
    [
      "Workspace settings",
      (page) => page.getByRole("button", { name: "Workspace settings", exact: true }).click(),
      "Workspace settings",
      ["textbox Workspace name"],
    ],
    [
      "the import error",
      async (page) => {
        await page.locator(".workspace-title").click();
        const [chooser] = await Promise.all([
          page.waitForEvent("filechooser"),
          page.getByRole("menuitem", { name: "Import configuration…" }).click(),
        ]);
        await chooser.setFiles({ name: "broken.json", mimeType: "application/json", buffer: Buffer.from("{ not json") });
      },
      "Couldn't import",
      [],
    ],
  ])("%s is a named modal dialog, alone in the tree, its fields named by their captions", async (_case, open, title, fields) => {
    const page = await openApp();
    await open(page);
    await page.getByRole("dialog", { name: title }).waitFor();
    const nodes = await axTree(page);
    expect(nodes.filter((node) => node.role === "dialog")).toMatchObject([{ name: title, props: { modal: true } }]);
    const shown = nodes
      .filter((node) => ["textbox", "combobox", "checkbox"].includes(node.role))
      .map((node) => `${node.role} ${node.name}`);
    expect(shown).toEqual(fields);
    expect(await controlsOutsideDialog(page)).toEqual([]);

    // Closed, the page is back in the tree.
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect(named(await axTree(page), "button")).toContain("Fernwick HQ");
  });

  it("announces a refused save as an alert with its export button", async () => {
    const page = await openApp();
    await fillOriginStorage(page);
    await page.locator(".composer input").fill("too much");
    await page.locator(".composer input").press("Enter");
    await page.getByRole("alert").waitFor();
    const nodes = await axTree(page);
    const alert = nodes.find((node) => node.role === "alert");
    expect(alert).toBeDefined();
    const parents = await links(page);
    const inAlert = nodes.filter((node) => node.role === "button" && inside(parents, node.id, alert!.id));
    expect(inAlert.map((node) => node.name)).toEqual(["Export configuration…"]);
  });
});

describe("keys alone", () => {
  /** Presses `key` and fails if the focus then rests on the page body. */
  async function press(page: Page, key: string) {
    await page.keyboard.press(key);
    expect(await activeElement(page), `after ${key}`).not.toBe("BODY");
  }

  /** Presses Tab (or `key`) until the focused element is named `name`, never resting on the body. */
  async function reach(page: Page, name: string, key = "Tab", limit = 80) {
    for (let presses = 0; presses < limit; presses++) {
      await press(page, key);
      if ((await activeElement(page)) === name) return;
    }
    throw new Error(`${limit} presses of ${key} never reached ${name}; last on ${await activeElement(page)}`);
  }

  it("never leaves the focus on the body through the menu, its dialogs, a switch of user and a reaction taken back", async () => {
    const page = await openApp();

    // Tab and Shift+Tab leave the menu and go on from its title.
    await reach(page, "Fernwick HQ");
    await press(page, "Enter");
    expect(await activeElement(page)).toBe("Workspace settings & logo");
    await press(page, "Tab");
    expect(await page.getByRole("menu").count()).toBe(0);
    expect(await activeElement(page)).toBe("Workspace settings");
    await press(page, "Shift+Tab");
    await press(page, "Enter");
    await press(page, "Shift+Tab");
    expect(await page.getByRole("menu").count()).toBe(0);
    expect(await activeElement(page)).toBe("Tamsin Vale — switch user");
    await press(page, "Tab");

    // Each entry's dialog gives the focus back to the title on Escape.
    for (const entry of ["Workspace settings & logo", "Edit / List users", "Switch user"]) {
      await press(page, "Enter");
      await reach(page, entry, "ArrowDown");
      await press(page, "Enter");
      await page.getByRole("dialog").waitFor();
      await press(page, "Escape");
      await page.getByRole("dialog").waitFor({ state: "detached" });
      expect(await activeElement(page), entry).toBe("Fernwick HQ");
    }

    // A switch of user: the focus stays in the row, on its Edit.
    await press(page, "Enter");
    await reach(page, "Switch user", "ArrowDown");
    await press(page, "Enter");
    await reach(page, "Switch to");
    await press(page, "Enter");
    expect(await activeElement(page)).toBe("Edit");
    expect(wellFormed(await storedState(page)).currentUserId).toBe("u_odile");
    await press(page, "Escape");
    expect(await activeElement(page)).toBe("Fernwick HQ");

    // A click outside the menu gives the focus back to its title too.
    await page.locator(".workspace-title").click();
    await page.mouse.click(900, 400);
    expect(await page.getByRole("menu").count()).toBe(0);
    expect(await activeElement(page)).toBe("Fernwick HQ");
  });

  it("gives the row the focus back, shown with its ring and bar, after a pick, a save, a cancel and a chip taken back", async () => {
    const page = await openApp();
    await reach(page, "Message #general");
    await page.keyboard.type("Mine to react to");
    await press(page, "Enter");
    await reach(page, "Messages", "Shift+Tab");
    await press(page, "ArrowUp");

    const focusedRow = page.locator(".message:focus");
    const shown = async (step: string) => {
      expect(await focusedRow.count(), step).toBe(1);
      expect(await focusedRow.locator(".msg-actions").count(), step).toBe(1);
      expect(await focusedRow.evaluate((row) => getComputedStyle(row).outlineStyle), step).toBe("solid");
    };

    // A pick from the picker, opened by Enter on the first emoji.
    await reach(page, "Add reaction");
    await press(page, "Enter");
    expect(await activeElement(page)).toBe("👍");
    await press(page, "Enter");
    await shown("after a pick");
    await page.screenshot({ path: "/tmp/murmurel-a11y-after-pick.png" });

    // Enter on the only chip takes the reaction back; the chip goes, the row keeps the focus.
    await reach(page, "👍 1");
    await press(page, "Enter");
    await shown("after taking back the only reaction");

    // An edit saved by Enter, and one cancelled by Escape.
    await reach(page, "Edit message");
    await press(page, "Enter");
    await page.keyboard.type(" again");
    await press(page, "Enter");
    await shown("after a save");
    await reach(page, "Edit message");
    await press(page, "Enter");
    await press(page, "Escape");
    await shown("after a cancel");
    await page.screenshot({ path: "/tmp/murmurel-a11y-after-cancel.png" });
  });
});
