import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import App from "./App";
import { PREVIEW_TOAST } from "./hooks/useInstalls";
import { pushToast } from "./hooks/useToasts";
import { checkUpdate, invoke, isDesktopShell, listen } from "./lib/shell";

vi.mock("./lib/shell", () => ({
  isDesktopShell: vi.fn(() => false),
  invoke: vi.fn(() => Promise.reject("Not running inside the Tandrel window")),
  listen: vi.fn(() => Promise.reject("Not running inside the Tandrel window")),
  checkUpdate: vi.fn(() => Promise.resolve(null)),
  downloadAndInstall: vi.fn(),
  relaunch: vi.fn(),
  startDragging: vi.fn(() => Promise.resolve()),
}));

afterEach(() => {
  vi.useRealTimers();
});

describe("App", () => {
  it("renders the frame outside the desktop shell without calling the native side", async () => {
    render(<App />);
    await act(async () => {});
    expect(screen.getByRole("banner")).toHaveTextContent("Tandrel");
    expect(screen.getByRole("main")).toContainElement(screen.getByRole("tablist", { name: "Library" }));
    expect(screen.getAllByRole("button", { name: PREVIEW_TOAST }).length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    await act(async () => {});
    expect(screen.queryByRole("status")).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
    expect(listen).not.toHaveBeenCalled();
    expect(checkUpdate).not.toHaveBeenCalled();
  });

  it("remounts the main area on Refresh, keeping the toasts on screen", () => {
    render(<App />);
    act(() => void pushToast("Restored 4 item(s) from a snapshot", "success"));
    const before = screen.getByRole("main");
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    expect(screen.getByRole("main")).not.toBe(before);
    expect(screen.getByRole("button", { name: "Restored 4 item(s) from a snapshot" })).toBeInTheDocument();
  });

  it("opens the feedback dialog from the toolbar", () => {
    render(<App />);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Send feedback" }));
    expect(screen.getByRole("dialog", { name: "Send feedback" })).toBeInTheDocument();
  });

  it("shares one updater between the toolbar button and the banner", async () => {
    vi.mocked(isDesktopShell).mockReturnValue(true);
    let answer!: (found: null) => void;
    vi.mocked(checkUpdate)
      .mockResolvedValueOnce({ version: "0.12.0", currentVersion: "0.11.0" })
      .mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    render(<App />);
    expect(await screen.findByText("Tandrel 0.12.0")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    expect(screen.getByRole("status")).toHaveTextContent("Checking for updates…");
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeDisabled();
    await act(async () => answer(null));
    expect(screen.getByRole("status")).toHaveTextContent("You're on the latest version.");
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeEnabled();
  });

  it("opens tooltips 200 ms after the pointer rests on a trigger", async () => {
    vi.useFakeTimers();
    render(<App />);
    const trigger = screen.getByRole("button", { name: "Send feedback" });
    fireEvent.pointerMove(trigger, { pointerType: "mouse" });
    act(() => vi.advanceTimersByTime(199));
    expect(screen.queryByRole("tooltip")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("tooltip")).toHaveTextContent("Send feedback");
  });
});
