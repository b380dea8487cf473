import { describe, expect, it } from "vitest";
import type { StoredChannel } from "../store/model";
import { createSeedState } from "../store/seed";
import { channelNameError, normalizeChannelName } from "./channelName";

describe("normalizeChannelName", () => {
  it.each([
    ["  Product Launch  ", "product-launch"],
    ["#General", "general"],
    ["# design", "-design"],
    ["##ops", "#ops"],
    ["q&a", "q&a"],
    ["a  b", "a-b"],
    ["a\t\nb c", "a-b-c"],
    ["Ünïcode Team", "ünïcode-team"],
    ["release-2.0", "release-2.0"],
    ["#", ""],
    ["   ", ""],
    ["", ""],
  ])("%j → %j", (typed, stored) => {
    expect(normalizeChannelName(typed)).toBe(stored);
  });
});

describe("channelNameError", () => {
  const seedChannels = createSeedState().channels;

  it.each([
    ["#General", "#general already exists."],
    ["  RANDOM ", "#random already exists."],
    ["#", "Channel name is required."],
    ["   ", "Channel name is required."],
    ["general-2", null],
    ["generals", null],
  ])("in the seed, %j gives %j", (typed, error) => {
    expect(channelNameError(normalizeChannelName(typed), seedChannels)).toBe(error);
  });

  it("compares exact names, so an imported 'General' does not block 'general'", () => {
    const channels = [{ id: "c_1", name: "General", topic: "", isPrivate: false, memberIds: [] }];
    expect(channelNameError("general", channels)).toBeNull();
    expect(channelNameError("General", channels)).toBe("#General already exists.");
  });

  it("reads malformed channel records without failing", () => {
    const channels: StoredChannel[] = [null, 7, "general", { id: "c_x" }, Object.create({ name: "design" })];
    expect(channelNameError("general", channels)).toBeNull();
    expect(channelNameError("design", channels)).toBeNull();
  });
});
