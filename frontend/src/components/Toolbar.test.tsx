import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { isDesktopShell, startDragging } from "../lib/shell";
import { Toolbar, type ToolbarProps } from "./Toolbar";
import { TooltipProvider } from "./ui/tooltip";

vi.mock("../lib/shell", () => ({
  isDesktopShell: vi.fn(() => true),
  startDragging: vi.fn(() => Promise.resolve()),
}));

function renderToolbar(props: Partial<ToolbarProps> = {}) {
  const handlers = {
    onRefresh: vi.fn(),
    onOpenBackups: vi.fn(),
    onOpenFeedback: vi.fn(),
    onCheckUpdate: vi.fn(),
  };
  render(
    <TooltipProvider delayDuration={0}>
      <Toolbar {...handlers} updateChecking={false} {...props} />
    </TooltipProvider>,
  );
  return handlers;
}

async function tooltipOf(name: string): Promise<string> {
  await userEvent.hover(screen.getByRole("button", { name }));
  const tip = await screen.findByRole("tooltip");
  const text = tip.textContent ?? "";
  await userEvent.unhover(screen.getByRole("button", { name }));
  await userEvent.keyboard("{Escape}");
  await waitFor(() => expect(screen.queryByRole("tooltip")).toBeNull());
  return text;
}

describe("Toolbar", () => {
  it("shows the mark, the title and the controls in order", () => {
    renderToolbar();
    expect(screen.getByRole("img", { name: "Tandrel" })).toHaveAttribute("src", "/logo-mark.png");
    expect(screen.getByText("Tandrel")).toBeInTheDocument();
    expect(screen.getAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.textContent)).toEqual([
      "Toggle theme",
      "Backups and restore",
      "Send feedback",
      "Check for updates",
      "Refresh",
    ]);
  });

  it("gives each button its tooltip", async () => {
    renderToolbar();
    expect(await tooltipOf("Backups and restore")).toBe("Backups & restore — roll back to a snapshot");
    expect(await tooltipOf("Send feedback")).toBe("Send feedback");
    expect(await tooltipOf("Check for updates")).toBe("Check for updates");
  });

  it("cycles the theme and names it in the tooltip", async () => {
    renderToolbar();
    const names: string[] = [await tooltipOf("Toggle theme")];
    for (let i = 0; i < 3; i++) {
      await userEvent.click(screen.getByRole("button", { name: "Toggle theme" }));
      await userEvent.unhover(screen.getByRole("button", { name: "Toggle theme" }));
      names.push(await tooltipOf("Toggle theme"));
    }
    expect(names).toEqual(["Theme: system", "Theme: light", "Theme: dark", "Theme: system"]);
    expect(localStorage.getItem("tdl.theme")).toBe("system");
  });

  it("calls its handlers", async () => {
    const handlers = renderToolbar();
    await userEvent.click(screen.getByRole("button", { name: "Backups and restore" }));
    await userEvent.click(screen.getByRole("button", { name: "Send feedback" }));
    await userEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    await userEvent.click(screen.getByRole("button", { name: "Refresh" }));
    for (const handler of Object.values(handlers)) expect(handler).toHaveBeenCalledTimes(1);
  });

  it("disables the update button while a check runs", async () => {
    const handlers = renderToolbar({ updateChecking: true });
    const button = screen.getByRole("button", { name: "Check for updates" });
    expect(button).toBeDisabled();
    await userEvent.click(button);
    expect(handlers.onCheckUpdate).not.toHaveBeenCalled();
  });

  it("moves the window from the header, the title group, the mark and the title, but not from a button", () => {
    renderToolbar();
    const title = screen.getByText("Tandrel");
    const regions = [title.closest("header")!, title.parentElement!, screen.getByRole("img"), title];
    for (const region of regions) fireEvent.mouseDown(region, { button: 0 });
    expect(startDragging).toHaveBeenCalledTimes(regions.length);

    vi.mocked(startDragging).mockClear();
    fireEvent.mouseDown(screen.getByRole("button", { name: "Refresh" }), { button: 0 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Toggle theme" }).firstElementChild!, { button: 0 });
    fireEvent.mouseDown(title, { button: 2 });
    expect(startDragging).not.toHaveBeenCalled();
  });

  it("does not try to move the window outside the desktop shell", () => {
    vi.mocked(isDesktopShell).mockReturnValue(false);
    renderToolbar();
    fireEvent.mouseDown(screen.getByText("Tandrel"), { button: 0 });
    expect(startDragging).not.toHaveBeenCalled();
  });
});
