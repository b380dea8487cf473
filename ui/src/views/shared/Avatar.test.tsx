import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { User } from "../../store/model";
import { Avatar } from "./Avatar";
import { DmBadge } from "./DmBadge";
import { Facepile } from "./Facepile";
import { WorkspaceLogo } from "./WorkspaceLogo";

const PHOTO = "data:image/png;base64,iVBORw0KGgo=";

function user(overrides: Partial<User> = {}): User {
  return {
    id: "u_tamsin",
    name: "tamsin",
    displayName: "Tamsin Vale",
    title: "",
    avatarColor: "#e01e5a",
    avatar: null,
    status: "active",
    ...overrides,
  };
}

const tile = (container: HTMLElement) => container.querySelector<HTMLElement>(".avatar")!;

describe("Avatar", () => {
  it.each([
    [20, "4px", "8px"],
    [30, "5.4px", "12px"],
    [48, "8.64px", "19.2px"],
  ])("at size %i has radius %s and font size %s", (size, radius, font) => {
    const { container } = render(<Avatar user={user()} size={size} />);
    expect(tile(container).style.borderRadius).toBe(radius);
    expect(tile(container).style.fontSize).toBe(font);
    expect(tile(container).style.width).toBe(`${size}px`);
  });

  it("shows initials on the user's colour with the display name as tooltip", () => {
    const { container } = render(<Avatar user={user()} />);
    expect(tile(container).getAttribute("data-initials")).toBe("TV");
    expect(tile(container).title).toBe("Tamsin Vale");
    expect(tile(container).style.backgroundColor).toBe("rgb(224, 30, 90)");
  });

  it("uses the handle's initials and has no tooltip when the display name is empty", () => {
    const { container } = render(<Avatar user={user({ displayName: "" })} />);
    expect(tile(container).getAttribute("data-initials")).toBe("TA");
    expect(tile(container).hasAttribute("title")).toBe(false);
  });

  it("shows a photo held as an image data URL, named by the display name", () => {
    render(<Avatar user={user({ avatar: PHOTO })} />);
    const img = screen.getByRole("img", { name: "Tamsin Vale" });
    expect(img.getAttribute("src")).toBe(PHOTO);
  });

  it.each([
    ["a web address", "https://example.com/face.png"],
    ["a non-image data URL", "data:text/html;base64,PGgxPg=="],
    ["a relative path", "face.png"],
  ])("never loads %s, showing initials instead", (_kind, avatar) => {
    const { container } = render(<Avatar user={user({ avatar })} />);
    expect(container.querySelector("img")).toBeNull();
    expect(tile(container).getAttribute("data-initials")).toBe("TV");
  });

  it("does not let a stored colour pull in an image", () => {
    const { container } = render(<Avatar user={user({ avatarColor: "url(https://example.com/x.png)" })} />);
    expect(tile(container).style.backgroundImage).toBe("");
    expect(tile(container).getAttribute("style")).not.toContain("url(");
  });

  it.each([
    ["active", "status-active"],
    ["away", "status-away"],
    ["dnd", "status-dnd"],
  ])("marks the %s status dot with %s", (status, role) => {
    const { container } = render(<Avatar user={user({ status: status as User["status"] })} showStatus />);
    expect(container.querySelector(".avatar-status")!.classList.contains(role)).toBe(true);
  });

  it("shows no dot without showStatus, nor for a status it does not know", () => {
    const plain = render(<Avatar user={user()} />);
    expect(plain.container.querySelector(".avatar-status")).toBeNull();
    const odd = render(<Avatar user={user({ status: "busy" as User["status"] })} showStatus />);
    expect(odd.container.querySelector(".avatar-status")).toBeNull();
  });
});

describe("WorkspaceLogo", () => {
  it("shows initials with the name as tooltip and the computed radius", () => {
    const { container } = render(<WorkspaceLogo name="Fernwick HQ" logo={null} size={64} />);
    const fallback = container.querySelector<HTMLElement>(".ws-logo-fallback")!;
    expect(fallback.getAttribute("data-initials")).toBe("FH");
    expect(fallback.title).toBe("Fernwick HQ");
    expect(fallback.style.borderRadius).toBe("16.64px");
  });

  it("uses the radius it is given", () => {
    const { container } = render(<WorkspaceLogo name="Fernwick HQ" logo={null} radius={10} />);
    expect(container.querySelector<HTMLElement>(".ws-logo-fallback")!.style.borderRadius).toBe("10px");
  });

  it("shows an image logo without tooltip, and ignores a logo that is not an image data URL", () => {
    render(<WorkspaceLogo name="Fernwick HQ" logo={PHOTO} />);
    const img = screen.getByRole("img", { name: "Fernwick HQ" });
    expect(img.hasAttribute("title")).toBe(false);
    const { container } = render(<WorkspaceLogo name="Acme" logo="http://example.com/logo.png" />);
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector(".ws-logo-fallback")?.getAttribute("data-initials")).toBe("AC");
  });
});

describe("DmBadge", () => {
  it("is the one other person's avatar with status dot", () => {
    const { container } = render(<DmBadge others={[user()]} />);
    expect(container.querySelector(".avatar-status")).not.toBeNull();
    expect(container.querySelector(".dm-badge")).toBeNull();
  });

  it.each([
    [0, "0 people"],
    [2, "2 people"],
    [5, "5 people"],
  ])("counts %i others in a tile titled %j", (count, title) => {
    const others = Array.from({ length: count }, (_, i) => user({ id: `u_${i}` }));
    const { container } = render(<DmBadge others={others} />);
    const badge = container.querySelector<HTMLElement>(".dm-badge")!;
    expect(badge.getAttribute("data-initials")).toBe(String(count));
    expect(badge.title).toBe(title);
  });
});

describe("Facepile", () => {
  it("shows the first three of five members and the count 5", () => {
    const names = ["Ada One", "Bo Two", "Cy Three", "Di Four", "Ed Five"];
    render(<Facepile members={names.map((displayName, i) => user({ id: `u_${i}`, displayName }))} />);
    const chip = screen.getByRole("button", { name: "5 members" });
    expect(chip.title).toBe("5 members");
    const shown = Array.from(chip.querySelectorAll(".avatar")).map((a) => a.getAttribute("data-initials"));
    expect(shown).toEqual(["AO", "BT", "CT"]);
    expect(chip.querySelector(".facepile-count")!.textContent).toBe("5");
    expect(chip.querySelector(".avatar-status")).toBeNull();
  });
});
