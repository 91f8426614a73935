import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { UpdatePhase } from "../hooks/useUpdater";
import type { Update } from "../lib/shell";
import { UpdateBanner } from "./UpdateBanner";

const UPDATE: Update = { version: "0.12.0", currentVersion: "0.11.0" };

function show(phase: UpdatePhase, update: Update | null = UPDATE, extra: { pct?: number; err?: string | null } = {}) {
  const install = vi.fn();
  const dismiss = vi.fn();
  const view = render(
    <UpdateBanner update={update} phase={phase} pct={extra.pct ?? 0} err={extra.err ?? null} install={install} dismiss={dismiss} />,
  );
  return { ...view, install, dismiss };
}

// The row's text apart from what its buttons say.
function rowText(container: HTMLElement): string | null {
  const copy = container.cloneNode(true) as HTMLElement;
  copy.querySelectorAll("button").forEach((b) => b.remove());
  return copy.textContent || null;
}

const buttonNames = () => screen.queryAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.textContent);

describe("UpdateBanner rows", () => {
  it.each([
    // phase, held update, text shown, buttons
    ["hidden", UPDATE, null, []],
    ["checking", null, "Checking for updates…", []],
    ["uptodate", null, "You're on the latest version.", ["Dismiss"]],
    ["error", null, "Update failed — offline", ["Dismiss"]],
    ["error", UPDATE, "Update failed — offline", ["Retry", "Dismiss"]],
    ["available", UPDATE, "Tandrel 0.12.0 is available · you're on 0.11.0", ["Install & restart", "Later"]],
    ["available", null, null, []],
    ["downloading", UPDATE, "Downloading Tandrel 0.12.0…42%", []],
    ["downloading", null, null, []],
    ["ready", UPDATE, "Installing — restarting…42%", []],
    ["ready", null, null, []],
  ] as const)("%s with update %j", (phase, update, text, buttons) => {
    const { container } = show(phase, update, { pct: 42, err: "offline" });
    expect(rowText(container)).toBe(text);
    expect(buttonNames()).toEqual(buttons);
  });

  it("shows the progress bar at the percentage", () => {
    show("downloading", UPDATE, { pct: 42 });
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "42");
  });

  it("wires the buttons to install and dismiss", async () => {
    const available = show("available");
    await userEvent.click(screen.getByRole("button", { name: "Install & restart" }));
    await userEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(available.install).toHaveBeenCalledTimes(1);
    expect(available.dismiss).toHaveBeenCalledTimes(1);
    available.unmount();

    const failed = show("error", UPDATE, { err: "offline" });
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    await userEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(failed.install).toHaveBeenCalledTimes(1);
    expect(failed.dismiss).toHaveBeenCalledTimes(1);
  });
});
