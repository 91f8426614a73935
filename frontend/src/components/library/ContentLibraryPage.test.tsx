import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PREVIEW_TOAST } from "../../hooks/useInstalls";
import { invoke, isDesktopShell } from "../../lib/shell";
import type { CodexInstall, DesktopInstall, ProfileStats } from "../../lib/types";
import {
  clearToasts,
  codeInstall,
  deferred,
  desktopInstall,
  flushTimers,
  profileStats,
  settle,
} from "../../test/fixtures";
import { ContentLibraryPage } from "./ContentLibraryPage";

vi.mock("../../lib/shell", () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => true) }));

const invokeMock = vi.mocked(invoke);

type Handler = (args: Record<string, unknown>) => unknown;

// What the core holds; each test changes it as the outside world would.
let desktop: DesktopInstall[];
let codex: CodexInstall[];
let handlers: Record<string, Handler>;

function codexInstall(name: string, over: Partial<CodexInstall> = {}): CodexInstall {
  return desktopInstall(name, { data_dir: `/Users/sam/Library/Application Support/Codex-${name}`, ...over });
}

beforeEach(() => {
  vi.mocked(isDesktopShell).mockReturnValue(true);
  desktop = [desktopInstall("default"), desktopInstall("work"), desktopInstall("home")];
  codex = [codexInstall("default"), codexInstall("research")];
  handlers = {
    list_desktop_installs: () => desktop.map((i) => ({ ...i })),
    list_codex_installs: () => codex.map((i) => ({ ...i })),
    list_code_installs: () => [codeInstall("default"), codeInstall("work")],
    get_profile_stats: (a) => profileStats({ install_id: String(a.installId) }),
    launch_desktop_install: () => null,
    launch_codex_install: () => null,
  };
  invokeMock.mockImplementation(async (name: string, args?: Record<string, unknown>) => {
    const handler = handlers[name];
    if (!handler) throw `Command ${name} not found`;
    return handler(args ?? {});
  });
});

afterEach(() => {
  clearToasts();
  vi.useRealTimers();
});

async function renderPage() {
  render(<ContentLibraryPage />);
  await settle();
}

const calls = (name: string) => invokeMock.mock.calls.filter(([n]) => n === name).map(([, args]) => args);
const claudeList = () => screen.getByRole("list", { name: "Claude Desktop profiles" });
const codexList = () => screen.getByRole("list", { name: "Codex profiles" });
const rowIds = (list: HTMLElement) =>
  [...list.querySelectorAll("li[data-install-id]")].map((li) => li.getAttribute("data-install-id"));
const count = () => screen.getByText(/^\d+\/\d+$/);
const toast = (text: string) => screen.getByRole("button", { name: text });
const addToggle = () => screen.getByRole("button", { name: "Add Profiles profile" });
const nameField = () => screen.queryByRole("textbox", { name: "profile name" });
const sheet = () => screen.getByRole("complementary", { name: "Details" });
const tab = (name: string) => screen.getByRole("tab", { name });

describe("ContentLibraryPage side bars: loading", () => {
  it("ticks every Claude Desktop install on the first load; the ticks set the count and the columns", async () => {
    await renderPage();
    expect(rowIds(claudeList())).toEqual(["default", "profile:home", "profile:work"]);
    expect(count()).toHaveTextContent("3/3");

    fireEvent.click(screen.getByRole("checkbox", { name: "Show work column" }));
    expect(count()).toHaveTextContent("2/3");
    expect(claudeList().querySelector('[data-install-id="profile:work"]')).toHaveClass("opacity-55");

    // A Desktop kind shows only the ticked profiles; with none ticked it says so.
    fireEvent.click(screen.getByRole("button", { name: /^MCPs/ }));
    expect(screen.queryByText("No Claude profiles checked — toggle one on the left.")).toBeNull();
    fireEvent.click(screen.getByRole("checkbox", { name: "Show home column" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Show default column" }));
    expect(count()).toHaveTextContent("0/3");
    expect(screen.getByText("No Claude profiles checked — toggle one on the left.")).toBeInTheDocument();
  });

  it("loads the three lists once, in the background for Codex and Claude Code", async () => {
    await renderPage();
    expect(calls("list_desktop_installs")).toHaveLength(1);
    expect(calls("list_codex_installs")).toHaveLength(1);
    expect(calls("list_code_installs")).toHaveLength(1);
  });

  it("shows a failed Desktop listing as an error toast and empties a failed Codex list silently", async () => {
    handlers.list_desktop_installs = () => {
      throw "Parse registry: expected value at line 1 column 1";
    };
    handlers.list_codex_installs = () => {
      throw "HOME is not set";
    };
    await renderPage();
    expect(toast("Parse registry: expected value at line 1 column 1")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "HOME is not set" })).toBeNull();
    expect(rowIds(claudeList())).toEqual([]);
    fireEvent.click(tab("Codex"));
    expect(screen.getByText("No Codex profiles yet — + to add one.")).toBeInTheDocument();
  });

  it("outside the application shell says so once and asks the core nothing, not even by poll", async () => {
    vi.useFakeTimers();
    vi.mocked(isDesktopShell).mockReturnValue(false);
    render(<ContentLibraryPage />);
    await flushTimers(0);
    expect(toast(PREVIEW_TOAST)).toBeInTheDocument();
    await flushTimers(8000);
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

describe("ContentLibraryPage side bars: polling", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  async function renderPolled() {
    render(<ContentLibraryPage />);
    await flushTimers(0);
  }

  it("moves a profile that starts running to the top within 4 s and marks it live", async () => {
    await renderPolled();
    desktop[2] = { ...desktop[2]!, is_running: true };
    await flushTimers(3999);
    expect(rowIds(claudeList())).toEqual(["default", "profile:home", "profile:work"]);
    await flushTimers(1);
    expect(rowIds(claudeList())).toEqual(["profile:home", "default", "profile:work"]);
    const home = within(claudeList().querySelector<HTMLElement>('[data-install-id="profile:home"]')!);
    expect(home.getByText("live")).toBeInTheDocument();
    expect(home.getByRole("button", { name: "Open another home window" })).toBeEnabled();
    expect(home.getByRole("button", { pressed: false })).toHaveAttribute("title", "home — currently running");
  });

  it.each([
    ["focus", () => window.dispatchEvent(new Event("focus"))],
    ["a visibility change", () => document.dispatchEvent(new Event("visibilitychange"))],
  ])("polls at once on %s", async (_, fire) => {
    await renderPolled();
    codex[1] = { ...codex[1]!, is_running: true };
    await act(async () => fire());
    await flushTimers(0);
    fireEvent.click(tab("Codex"));
    const research = within(codexList().querySelector<HTMLElement>('[data-install-id="profile:research"]')!);
    expect(research.getByText("live")).toBeInTheDocument();
    const launch = research.getByRole("button", { name: "Launch Codex research" });
    expect(launch).toBeDisabled();
    expect(launch).toHaveAttribute("title", "Codex research is already running");
  });

  it("keeps the shown list when only names changed, and shows a new install unticked", async () => {
    await renderPolled();
    desktop[1] = { ...desktop[1]!, name: "renamed" };
    await flushTimers(4000);
    expect(screen.queryByText("renamed")).toBeNull();

    desktop.push(desktopInstall("late"));
    await flushTimers(4000);
    expect(screen.getByText("renamed")).toBeInTheDocument();
    expect(screen.getByRole("checkbox", { name: "Show late column" })).not.toBeChecked();
    expect(count()).toHaveTextContent("3/4");
  });

  it("ignores a failed poll", async () => {
    await renderPolled();
    handlers.list_desktop_installs = () => {
      throw "Read /Users/sam/.config/orvane/profiles.json: Permission denied (os error 13)";
    };
    await flushTimers(4000);
    expect(screen.queryByRole("button", { name: /Permission denied/ })).toBeNull();
    expect(rowIds(claudeList())).toHaveLength(3);
  });

  it("stops polling when the page unmounts", async () => {
    const { unmount } = render(<ContentLibraryPage />);
    await flushTimers(0);
    // The frame remounts the page on Refresh; the old one must not keep asking.
    unmount();
    invokeMock.mockClear();
    await flushTimers(8000);
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

describe("ContentLibraryPage side bars: creating", () => {
  async function openAndType(name: string) {
    fireEvent.click(addToggle());
    fireEvent.change(nameField()!, { target: { value: name } });
  }

  it("creates a Claude profile from the trimmed name in two steps, then closes the field and reloads", async () => {
    handlers.create_desktop_profile = (a) => {
      desktop.push(desktopInstall(String(a.name)));
      return desktopInstall(String(a.name), { name: "NEW" });
    };
    handlers.create_code_profile = (a) => codeInstall(String(a.name));
    await renderPage();
    await openAndType("  new  ");
    expect(addToggle()).toHaveAttribute("aria-expanded", "true");
    fireEvent.keyDown(nameField()!, { key: "Enter" });
    await settle();

    expect(calls("create_desktop_profile")).toEqual([{ name: "new" }]);
    expect(calls("create_code_profile")).toEqual([{ name: "new", seedFromDefault: true }]);
    expect(toast("Created Claude profile: Desktop launcher (NEW) + Code alias claude-new.")).toBeInTheDocument();
    expect(nameField()).toBeNull();
    expect(calls("list_desktop_installs")).toHaveLength(2);
    expect(rowIds(claudeList())).toContain("profile:new");
    // Ticks are kept on a reload; the new install is not among them.
    expect(count()).toHaveTextContent("3/4");

    fireEvent.click(addToggle());
    expect(nameField()).toHaveValue("");
  });

  it("shows a refusal as a toast and keeps the field open with its text, without reloading", async () => {
    handlers.create_desktop_profile = () => {
      throw 'Profile "work" already exists';
    };
    await renderPage();
    await openAndType("work");
    fireEvent.click(screen.getByRole("button", { name: "Create profile" }));
    await settle();
    expect(toast('Profile "work" already exists')).toBeInTheDocument();
    expect(nameField()).toHaveValue("work");
    expect(nameField()).toBeEnabled();
    expect(calls("create_code_profile")).toEqual([]);
    expect(calls("list_desktop_installs")).toHaveLength(1);
  });

  it("reports a failing Claude Code step with the core's text", async () => {
    handlers.create_desktop_profile = () => desktopInstall("new");
    handlers.create_code_profile = () => {
      throw "Create /Users/sam/.claude-new: File exists (os error 17)";
    };
    await renderPage();
    await openAndType("new");
    fireEvent.keyDown(nameField()!, { key: "Enter" });
    await settle();
    expect(toast("Create /Users/sam/.claude-new: File exists (os error 17)")).toBeInTheDocument();
    expect(nameField()).toHaveValue("new");
    expect(calls("list_desktop_installs")).toHaveLength(1);
  });

  it("disables the field and the launch buttons while a create runs", async () => {
    const answer = deferred<DesktopInstall>();
    handlers.create_desktop_profile = () => answer.promise;
    handlers.create_code_profile = () => codeInstall("new");
    await renderPage();
    await openAndType("new");
    fireEvent.keyDown(nameField()!, { key: "Enter" });
    await settle();
    expect(nameField()).toBeDisabled();
    expect(screen.getByRole("button", { name: "Launch work" })).toBeDisabled();
    await act(async () => answer.resolve(desktopInstall("new")));
    await settle();
    expect(screen.getByRole("button", { name: "Launch work" })).toBeEnabled();
  });

  it("creates a Codex profile with one command", async () => {
    handlers.create_codex_profile = (a) => codexInstall(String(a.name));
    await renderPage();
    fireEvent.click(tab("Codex"));
    await openAndType("lab");
    expect(
      screen.getByText("New Codex profile — sign in after first launch (quit other Codex windows first)."),
    ).toBeInTheDocument();
    fireEvent.keyDown(nameField()!, { key: "Enter" });
    await settle();
    expect(calls("create_codex_profile")).toEqual([{ name: "lab" }]);
    expect(calls("create_desktop_profile")).toEqual([]);
    expect(toast("Created Codex profile: Codex launcher (lab).")).toBeInTheDocument();
  });

  it("clears the name on Escape, keeps it when the header's x closes the field or the tab changes", async () => {
    await renderPage();
    await openAndType("draft");
    fireEvent.click(addToggle());
    expect(nameField()).toBeNull();
    fireEvent.click(addToggle());
    expect(nameField()).toHaveValue("draft");

    fireEvent.click(tab("Codex"));
    fireEvent.click(tab("Claude"));
    expect(nameField()).toBeNull();
    fireEvent.click(addToggle());
    expect(nameField()).toHaveValue("draft");

    fireEvent.keyDown(nameField()!, { key: "Escape" });
    expect(nameField()).toBeNull();
    fireEvent.click(addToggle());
    expect(nameField()).toHaveValue("");
  });

  it("shows the empty Codex line only while the add field is closed", async () => {
    codex = [];
    await renderPage();
    fireEvent.click(tab("Codex"));
    expect(screen.getByText("No Codex profiles yet — + to add one.")).toBeInTheDocument();
    fireEvent.click(addToggle());
    expect(screen.queryByText("No Codex profiles yet — + to add one.")).toBeNull();
  });
});

describe("ContentLibraryPage side bars: launching", () => {
  it.each([
    ["claude", "Launch work", "launch_desktop_install", "profile:work", "Launching work…"],
    ["codex", "Launch Codex research", "launch_codex_install", "profile:research", "Launching Codex research…"],
    ["codex", "Launch Codex default", "launch_codex_install", "default", "Launching Codex…"],
  ])("%s: %s", async (world, button, command, installId, text) => {
    await renderPage();
    if (world === "codex") fireEvent.click(tab("Codex"));
    fireEvent.click(screen.getByRole("button", { name: button }));
    await settle();
    expect(calls(command)).toEqual([{ installId }]);
    expect(toast(text)).toBeInTheDocument();
  });

  it("shows a launch refusal as an error toast", async () => {
    handlers.launch_desktop_install = () => {
      throw "No launcher for work";
    };
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Launch work" }));
    await settle();
    expect(toast("No launcher for work")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Launch work" })).toBeEnabled();
  });
});

describe("ContentLibraryPage side bars: selecting and the detail rail", () => {
  it("opens the detail of the selected install and closes it on a second click", async () => {
    await renderPage();
    expect(sheet()).toHaveAttribute("data-state", "closed");
    const select = screen.getByTitle("Show work details");
    fireEvent.click(select);
    await settle();
    expect(select).toHaveAttribute("aria-pressed", "true");
    expect(sheet()).toHaveAttribute("data-state", "open");
    expect(within(sheet()).getByRole("heading", { name: "work" })).toBeInTheDocument();
    expect(calls("get_profile_stats")).toEqual([{ installId: "profile:work" }]);

    fireEvent.click(select);
    expect(select).toHaveAttribute("aria-pressed", "false");
    expect(within(sheet()).queryByRole("heading")).toBeNull();
  });

  it("never shows a late stats answer under the profile selected since", async () => {
    const late = deferred<ProfileStats>();
    handlers.get_profile_stats = (a) =>
      a.installId === "profile:work" ? late.promise : profileStats({ install_id: "profile:home", tokens_today: 222 });
    await renderPage();
    fireEvent.click(screen.getByTitle("Show work details"));
    fireEvent.click(screen.getByTitle("Show home details"));
    await settle();
    expect(screen.getByText("222 tokens")).toBeInTheDocument();
    await act(async () => late.resolve(profileStats({ install_id: "profile:work", tokens_today: 111 })));
    expect(screen.queryByText("111 tokens")).toBeNull();
    expect(screen.getByText("222 tokens")).toBeInTheDocument();
    expect(within(sheet()).getByRole("heading", { name: "home" })).toBeInTheDocument();
  });

  it("launches from the detail through the same action as the side bar", async () => {
    await renderPage();
    fireEvent.click(screen.getByTitle("Show work details"));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Launch this profile" }));
    await settle();
    expect(calls("launch_desktop_install")).toEqual([{ installId: "profile:work" }]);
  });

  it("clears the selection on a tab change", async () => {
    await renderPage();
    fireEvent.click(screen.getByTitle("Show work details"));
    fireEvent.click(tab("Share"));
    expect(sheet()).toHaveAttribute("data-state", "closed");
    fireEvent.click(tab("Claude"));
    expect(screen.getByTitle("Show work details")).toHaveAttribute("aria-pressed", "false");
  });

  it("opens a Codex install's detail without asking for Claude Desktop statistics", async () => {
    await renderPage();
    fireEvent.click(tab("Codex"));
    fireEvent.click(screen.getByTitle("Show Codex research details"));
    await settle();
    expect(calls("get_profile_stats")).toEqual([]);
    fireEvent.click(within(sheet()).getByRole("button", { name: "Launch this profile" }));
    await settle();
    expect(calls("launch_codex_install")).toEqual([{ installId: "profile:research" }]);
  });
});

describe("ContentLibraryPage side bars: deleting", () => {
  async function deleteFromDetail(selectTitle: string, eraseLabel?: string) {
    fireEvent.click(screen.getByTitle(selectTitle));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Delete profile…" }));
    if (eraseLabel) fireEvent.click(screen.getByRole("checkbox", { name: eraseLabel }));
    fireEvent.click(screen.getByRole("button", { name: /^Delete (launcher|\+ erase data)$/ }));
    await settle();
  }

  it.each([
    [false, undefined, "Deleted work."],
    [true, "Also delete login + chats (data dir)", "Deleted work — data erased."],
  ])("asks, deletes (erase %s), reloads and closes the detail", async (deleteData, eraseLabel, text) => {
    handlers.delete_desktop_profile = (a) => {
      desktop = desktop.filter((i) => i.id !== a.installId);
      return null;
    };
    await renderPage();
    await deleteFromDetail("Show work details", eraseLabel);
    expect(calls("delete_desktop_profile")).toEqual([{ installId: "profile:work", deleteData }]);
    expect(toast(text)).toBeInTheDocument();
    expect(calls("list_desktop_installs")).toHaveLength(2);
    expect(rowIds(claudeList())).toEqual(["default", "profile:home"]);
    expect(count()).toHaveTextContent("2/2");
    expect(sheet()).toHaveAttribute("data-state", "closed");
  });

  it("shows a refusal inside the popover and changes nothing else", async () => {
    handlers.delete_desktop_profile = () => {
      throw "Quit WORK before deleting it";
    };
    await renderPage();
    await deleteFromDetail("Show work details");
    expect(within(screen.getByRole("dialog", { name: "Delete work" })).getByRole("alert")).toHaveTextContent(
      "Quit WORK before deleting it",
    );
    expect(screen.queryByRole("button", { name: "Quit WORK before deleting it" })).toBeNull();
    expect(calls("list_desktop_installs")).toHaveLength(1);
    expect(sheet()).toHaveAttribute("data-state", "open");
  });

  it("routes a Codex install's delete to the Codex command", async () => {
    handlers.delete_codex_profile = (a) => {
      codex = codex.filter((i) => i.id !== a.installId);
      return null;
    };
    await renderPage();
    fireEvent.click(tab("Codex"));
    await deleteFromDetail("Show Codex research details", "Also delete login (data dir)");
    expect(calls("delete_codex_profile")).toEqual([{ installId: "profile:research", deleteData: true }]);
    expect(calls("delete_desktop_profile")).toEqual([]);
    expect(toast("Deleted Codex research — data erased.")).toBeInTheDocument();
    expect(rowIds(codexList())).toEqual(["default"]);
    expect(sheet()).toHaveAttribute("data-state", "closed");
  });

  it("offers no delete while the install runs", async () => {
    desktop[1] = { ...desktop[1]!, is_running: true };
    await renderPage();
    fireEvent.click(screen.getByTitle("work — currently running"));
    await settle();
    const trigger = screen.getByRole("button", { name: "Quit to delete" });
    expect(trigger).toBeDisabled();
    expect(trigger).toHaveAttribute("title", "Quit work before deleting");
  });
});
