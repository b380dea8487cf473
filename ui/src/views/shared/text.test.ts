import { describe, expect, it } from "vitest";
import type { User } from "../../store/model";
import { dayLabel, formatMessageTime, initialsOf, userLabel, userListLabel } from "./text";

function user(displayName: string, name: string): User {
  return { id: `u_${name}`, name, displayName, title: "", avatarColor: "#e01e5a", avatar: null, status: "active" };
}

// Local-time constructor, so the cases hold in any time zone the tests run in.
const at = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();

describe("initialsOf", () => {
  it.each([
    ["Tamsin Vale", "TV"],
    ["tamsin", "TA"],
    ["Fernwick HQ", "FH"],
    ["  mary   ann\tlee  ", "ML"],
    ["q", "Q"],
    ["", ""],
    ["   \n\t ", ""],
    ["émile zola", "ÉZ"],
    ["😀smile", "😀S"],
    // Whole user-perceived characters: flags, skin tones, joined emoji, combining accents.
    ["🇫🇷", "🇫🇷"],
    ["🇫🇷🇩🇪 team", "🇫🇷T"],
    ["🇫🇷🇩🇪", "🇫🇷🇩🇪"],
    ["👍🏽ok", "👍🏽O"],
    ["👩‍👩‍👧 family", "👩‍👩‍👧F"],
    ["e\u0301mile zola", "E\u0301Z"],
    ["ña", "ÑA"],
    // A mark just past the characters taken still belongs to the last of them.
    ["ab\u0301c", "AB\u0301"],
    ["x yz\u0301 q\u0301\u0302r", "XQ\u0301\u0302"],
  ])("%j gives %j", (text, expected) => {
    expect(initialsOf(text)).toBe(expected);
  });

  it("reads a non-text value from an imported record as empty", () => {
    expect(initialsOf(42 as unknown as string)).toBe("");
  });
});

describe("userLabel and userListLabel", () => {
  it("falls back to the handle only when the display name is empty", () => {
    expect(userLabel(user("Tamsin Vale", "tamsin"))).toBe("Tamsin Vale");
    expect(userLabel(user("", "tamsin"))).toBe("tamsin");
  });

  it("treats a missing or non-text display name from an import as empty", () => {
    const broken = { ...user("", "wren"), displayName: null } as unknown as User;
    expect(userLabel(broken)).toBe("wren");
  });

  it("joins labels in the given order with a comma and a space", () => {
    expect(userListLabel([user("Wren Ashby", "wren"), user("", "odile")])).toBe("Wren Ashby, odile");
    expect(userListLabel([])).toBe("");
  });
});

describe("dayLabel", () => {
  const now = at(2025, 3, 10, 0, 0);

  it.each([
    ["midnight of today", at(2025, 3, 10, 0, 0), now, "Today"],
    ["late today seen at midnight", at(2025, 3, 10, 23, 59), now, "Today"],
    ["23:59 of the day before", at(2025, 3, 9, 23, 59), now, "Yesterday"],
    ["00:00 of the day before", at(2025, 3, 9, 0, 0), now, "Yesterday"],
    ["two days back", at(2025, 3, 8, 23, 59), now, "March 8"],
    ["31 December seen on 2 January", at(2024, 12, 31), at(2025, 1, 2), "December 31"],
    ["31 December seen on 1 January", at(2024, 12, 31), at(2025, 1, 1), "Yesterday"],
    ["last day of February seen on 1 March", at(2024, 2, 29), at(2024, 3, 1), "Yesterday"],
    ["the same day a year earlier", at(2024, 3, 10), now, "March 10"],
    ["tomorrow", at(2025, 3, 11), now, "March 11"],
  ])("%s", (_case, ts, seenAt, expected) => {
    expect(dayLabel(ts, seenAt, "en-US")).toBe(expected);
  });

  it("follows the locale's month-and-day order", () => {
    expect(dayLabel(at(2025, 3, 5), now, "de-DE")).toBe("5. März");
  });

  it("gives an empty label for a time that is not a number", () => {
    expect(dayLabel(Number.NaN, now, "en-US")).toBe("");
    expect(dayLabel("soon" as unknown as number, now, "en-US")).toBe("");
  });
});

describe("formatMessageTime", () => {
  // Intl separates the day period with a narrow no-break space in newer data.
  const plain = (text: string) => text.replace(/[\u202f\u00a0]/g, " ");

  it.each([
    ["en-US", at(2025, 3, 10, 15, 5), "3:05 PM"],
    ["en-US", at(2025, 3, 10, 0, 7), "12:07 AM"],
    ["de-DE", at(2025, 3, 10, 15, 5), "15:05"],
    ["de-DE", at(2025, 3, 10, 9, 0), "9:00"],
  ])("in %s", (locale, ts, expected) => {
    expect(plain(formatMessageTime(ts, locale))).toBe(expected);
  });

  it("gives an empty text for an unusable time instead of throwing", () => {
    expect(formatMessageTime(Number.NaN, "en-US")).toBe("");
    expect(formatMessageTime(8.64e15 + 1, "en-US")).toBe("");
  });
});
