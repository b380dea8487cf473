import { describe, expect, it } from "vitest";
import { STATUS_LABELS } from "../views/shared/text";
import { normalizeUserName, STATUS_OPTIONS, statusLabel, userFieldsFrom, type UserFormEntries } from "./userFields";

describe("normalizeUserName", () => {
  it.each([
    [" @Build Bot ", "Build Bot", "buildbot"],
    ["@", "Tamsin Vale", "tamsin"],
    ["", "Tamsin Vale", "tamsin"],
    ["", "Build Bot", "build"],
    ["   ", "  Mary   Ann Lee ", "mary"],
    ["@@twice", "X", "@twice"],
    ["Odile", "Odile Marsh", "odile"],
    ["o d\ti\nle", "Odile Marsh", "odile"],
  ])("typed %j with full name %j → %j", (typed, fullName, stored) => {
    expect(normalizeUserName(typed, fullName)).toBe(stored);
  });
});

describe("statusLabel", () => {
  it("labels the three statuses as the rest of the app does", () => {
    for (const status of STATUS_OPTIONS) expect(statusLabel(status)).toBe(STATUS_LABELS[status]);
  });

  it.each([
    ["busy", "Busy"],
    ["constructor", "Constructor"],
    ["", ""],
    ["\u{1F600}x", "\u{1F600}x"],
  ])("builds a label for an imported status %j", (status, label) => {
    expect(statusLabel(status)).toBe(label);
  });
});

describe("userFieldsFrom", () => {
  const entries: UserFormEntries = {
    fullName: "  Build Bot ",
    userName: "",
    title: "  Automation  ",
    status: "away",
    avatarColor: "#14b8a6",
    photo: null,
  };

  it("trims the texts and derives the user name", () => {
    expect(userFieldsFrom(entries)).toEqual({
      fields: {
        displayName: "Build Bot",
        name: "build",
        title: "Automation",
        status: "away",
        avatarColor: "#14b8a6",
        avatar: null,
      },
    });
  });

  it.each(["", "   ", "\t\n"])("refuses the full name %j", (fullName) => {
    expect(userFieldsFrom({ ...entries, fullName })).toEqual({ error: "Full name is required." });
  });

  it("passes the photo through and turns an empty one into null", () => {
    const photo = "data:image/png;base64,AAAA";
    expect(userFieldsFrom({ ...entries, photo })).toMatchObject({ fields: { avatar: photo } });
    expect(userFieldsFrom({ ...entries, photo: "" })).toMatchObject({ fields: { avatar: null } });
  });
});
