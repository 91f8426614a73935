import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../../lib/shell";
import type { ProfileStats } from "../../lib/types";
import { deferred, desktopInstall, profileStats, settle } from "../../test/fixtures";
import { formatNumber, todayISO } from "./format";
import { ProfileDetail, type ProfileDetailProps } from "./ProfileDetail";

vi.mock("../../lib/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => true }));

const invokeMock = vi.mocked(invoke);
const work = desktopInstall("work");

function props(over: Partial<ProfileDetailProps> = {}): ProfileDetailProps {
  return { install: work, onClose: vi.fn(), onLaunch: vi.fn(), resolveName: () => null, ...over };
}

async function renderWith(stats: Partial<ProfileStats>, over: Partial<ProfileDetailProps> = {}) {
  invokeMock.mockResolvedValue(profileStats(stats));
  const p = props(over);
  render(<ProfileDetail {...p} />);
  await settle();
  return p;
}

const section = (title: string) => within(screen.getByRole("region", { name: title }));
const meter = (title: string) => screen.getByRole("meter", { name: title });
const fill = (title: string) => meter(title).firstElementChild as HTMLElement;
const row = (region: string, label: string) => section(region).getByText(label).closest("div")!;

beforeEach(() => {
  invokeMock.mockReset();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("ProfileDetail loading", () => {
  it("asks for the install's stats once and reads while waiting", async () => {
    const answer = deferred<ProfileStats>();
    invokeMock.mockReturnValue(answer.promise);
    render(<ProfileDetail {...props()} />);
    expect(invokeMock).toHaveBeenCalledWith("get_profile_stats", { installId: "profile:work" });
    expect(screen.getByRole("status")).toHaveTextContent("Reading profile state…");
    expect(screen.queryByText(/^Updated /)).toBeNull();

    await act(async () => answer.resolve(profileStats({ tokens_today: 12 })));
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByText("12 tokens")).toBeInTheDocument();
    expect(screen.getByText("Updated 0s ago")).toBeInTheDocument();
    expect(invokeMock).toHaveBeenCalledTimes(1);
  });

  it("says it could not read the stats on a failure, and keeps the header, close and delete", async () => {
    invokeMock.mockRejectedValue("Profile profile:work not found");
    const onClose = vi.fn();
    render(<ProfileDetail {...props({ onClose, onDelete: vi.fn() })} />);
    await settle();
    expect(screen.getByText("Could not read this profile's stats.")).toBeInTheDocument();
    expect(screen.queryByText("Profile profile:work not found")).toBeNull();
    expect(screen.getByRole("heading", { name: "work" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Launch this profile" })).toBeNull();
    expect(screen.getByRole("button", { name: "Delete profile…" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Close details" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("drops a late answer for an install that is no longer shown", async () => {
    const first = deferred<ProfileStats>();
    const second = deferred<ProfileStats>();
    invokeMock.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const p = props();
    const { rerender } = render(<ProfileDetail {...p} />);
    rerender(<ProfileDetail {...p} install={desktopInstall("home")} />);
    expect(invokeMock).toHaveBeenLastCalledWith("get_profile_stats", { installId: "profile:home" });

    await act(async () => first.resolve(profileStats({ install_id: "profile:work", tokens_today: 111 })));
    expect(screen.queryByText("111 tokens")).toBeNull();
    expect(screen.getByRole("status")).toHaveTextContent("Reading profile state…");

    await act(async () => second.resolve(profileStats({ install_id: "profile:home", tokens_today: 222 })));
    expect(screen.getByText("222 tokens")).toBeInTheDocument();
    expect(screen.queryByText("111 tokens")).toBeNull();
  });

  it("drops a late failure too, and ignores an answer that arrives after closing", async () => {
    const first = deferred<ProfileStats>();
    const second = deferred<ProfileStats>();
    invokeMock.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const p = props();
    const { rerender, unmount } = render(<ProfileDetail {...p} />);
    rerender(<ProfileDetail {...p} install={desktopInstall("home")} />);
    await act(async () => first.reject("Profile profile:work not found"));
    expect(screen.queryByText("Could not read this profile's stats.")).toBeNull();
    unmount();
    await act(async () => second.resolve(profileStats()));
  });

  it("advances the Updated age every second without asking again", async () => {
    vi.useFakeTimers();
    invokeMock.mockResolvedValue(profileStats());
    render(<ProfileDetail {...props({ install: desktopInstall("work", { is_running: true }) })} />);
    await act(async () => void (await vi.advanceTimersByTimeAsync(0)));
    expect(screen.getByText("Active · Updated 0s ago")).toBeInTheDocument();
    await act(async () => void (await vi.advanceTimersByTimeAsync(61_000)));
    expect(screen.getByText("Active · Updated 1m ago")).toBeInTheDocument();
    expect(invokeMock).toHaveBeenCalledTimes(1);
  });
});

describe("ProfileDetail usage bars", () => {
  it.each([
    [999_999, "999,999 tokens", "100% of 1M", "99.9999%", "default", "Active"],
    [1_000_000, "1,000,000 tokens", "1M+", "100%", "high", "Heavy day"],
    [2_500_000, "2,500,000 tokens", "1M+", "100%", "high", "Heavy day"],
    [0, "No tokens recorded today", "0% of 1M", "0%", "default", "Idle"],
    [4_999, "4,999 tokens", "0% of 1M", "0.4999%", "default", "Light"],
  ])("%d tokens today", async (tokens, label, trailing, width, tone, badge) => {
    await renderWith({ tokens_today: tokens });
    expect(screen.getByText(trailing)).toBeInTheDocument();
    // Grouped by the user's locale; the table is written for English.
    expect(screen.getByText(label.replace(/,/g, formatNumber(1_000_000).charAt(1)))).toBeInTheDocument();
    expect(fill("Today").style.width).toBe(width);
    expect(fill("Today")).toHaveAttribute("data-tone", tone);
    expect(screen.getByText(badge)).toBeInTheDocument();
  });

  it.each([
    [null, null],
    [todayISO(), null],
    ["2020-01-02", "stale · 2020-01-02"],
  ])("with the token date %j adds %j", async (date, meta) => {
    await renderWith({ tokens_today_date: date });
    if (meta) expect(screen.getByText(meta)).toBeInTheDocument();
    else expect(screen.queryByText(/^stale · /)).toBeNull();
  });

  it.each([
    [6, "6 code sessions", "100%"],
    [1, "1 code session", "20%"],
    [0, "0 code sessions", "0%"],
  ])("%d sessions in 5 hours", async (n, label, width) => {
    await renderWith({ code_sessions_last_5h: n, code_sessions_last_7d: 9 });
    expect(screen.getByText(label)).toBeInTheDocument();
    expect(screen.getByText("rolling window")).toBeInTheDocument();
    expect(fill("Last 5 hours").style.width).toBe(width);
  });

  it("reads the 7-day bar with its model, the 30-day count and the pace line", async () => {
    await renderWith({
      code_sessions_last_7d: 25,
      code_sessions_last_30d: 40,
      top_model_last_7d: "opus-4",
      code_sessions_today: 3,
      code_sessions_per_day_baseline: 2,
    });
    expect(screen.getByText("25 code sessions")).toBeInTheDocument();
    expect(screen.getByText("40 in 30d")).toBeInTheDocument();
    expect(screen.getByText("opus-4")).toBeInTheDocument();
    expect(screen.getByText("50% above 7d baseline (2.0/d)")).toBeInTheDocument();
    expect(fill("Last 7 days").style.width).toBe("50%");
  });

  it("leaves out the pace line without a baseline, and the 30-day count at 0", async () => {
    await renderWith({ code_sessions_today: 4, top_model_last_7d: "" });
    expect(screen.queryByText(/baseline/)).toBeNull();
    expect(screen.queryByText(/in 30d$/)).toBeNull();
  });
});

describe("ProfileDetail sections", () => {
  it("shows the accounts, owner first as received, and a bare identity with only its id", async () => {
    const now = Date.now();
    await renderWith({
      identities: [
        {
          account_id: "77aa0b1e-5c2d",
          is_owner: true,
          account_name: "Sam",
          email_address: "sam@x.example",
          agent_session_count: 1,
          last_activity_ms: now - 120_000,
        },
        {
          account_id: "c0ffee00-0000-4000",
          is_owner: false,
          account_name: null,
          email_address: null,
          agent_session_count: 0,
          last_activity_ms: null,
        },
      ],
    });
    const accounts = section("Accounts in this profile");
    expect(accounts.getByText("2 accounts")).toBeInTheDocument();
    const [owner, bare] = accounts.getAllByRole("listitem");
    expect(owner).toHaveTextContent("Sam");
    expect(owner).toHaveTextContent("owner");
    expect(owner).toHaveTextContent("sam@x.example");
    expect(owner).toHaveTextContent("acct 77aa0b1e");
    expect(owner).toHaveTextContent("1 agent run");
    expect(owner).not.toHaveTextContent("1 agent runs");
    expect(owner).toHaveTextContent("2m ago");
    expect(bare).toHaveTextContent(/^Unnamed accountco-useracct c0ffee00$/);
    expect(within(bare!).getByText("acct c0ffee00")).toHaveAttribute("title", "c0ffee00-0000-4000");
  });

  it("says so when no account used the profile", async () => {
    await renderWith({});
    const accounts = section("Accounts in this profile");
    expect(accounts.getByText("No Anthropic identity has used this profile yet.")).toBeInTheDocument();
  });

  it.each([
    [null, "—"],
    [1536, "1.5 KB"],
    [1073741824, "1.00 GB"],
  ])("storage of %j reads %s", async (bytes, text) => {
    await renderWith({ disk_bytes: bytes, code_panel_bytes: bytes, cowork_agent_bytes: 0 });
    const storage = section("Storage");
    expect(storage.getAllByText(text)).toHaveLength(2);
    expect(row("Storage", "Cowork agent")).toHaveTextContent("0 B");
  });

  it("counts the content and mutes the zeros", async () => {
    await renderWith({ extension_count: 3, mcp_server_count: 0, cowork_skill_count: 7, ssh_remote_count: 0 });
    const value = (label: string) => row("Content", label).querySelector("dd")!;
    expect(value("Extensions")).toHaveTextContent("3");
    expect(value("Skills")).toHaveTextContent("7");
    expect(value("MCPs")).toHaveClass("text-muted-foreground/70");
    expect(value("SSH remotes")).toHaveClass("text-muted-foreground/70");
    expect(value("Extensions")).not.toHaveClass("text-muted-foreground/70");
  });

  it("lists the first six recent projects, tildified, with the full path as tooltip", async () => {
    const cwds = Array.from({ length: 7 }, (_, i) => `/Users/sam/code/p${i}`);
    await renderWith({ code_recent_cwds: cwds });
    const recent = section("Recent projects");
    expect(recent.getByText("7 cwds")).toBeInTheDocument();
    const items = recent.getAllByRole("listitem");
    expect(items.map((li) => li.textContent)).toEqual(cwds.slice(0, 6).map((_, i) => `› ~/code/p${i}`));
    expect(items[0]).toHaveAttribute("title", "/Users/sam/code/p0");
  });

  it("says so without recent projects", async () => {
    await renderWith({});
    expect(section("Recent projects").getByText("No recent code sessions.")).toBeInTheDocument();
  });

  it("names the installs the workspace is shared with, or the first 6 characters of an unknown id", async () => {
    await renderWith(
      { link_group: "a1b2c3d4", shared_with: ["default", "profile:gone"] },
      { resolveName: (id) => (id === "default" ? "default" : null) },
    );
    const sharing = section("Sharing");
    expect(row("Sharing", "Workspace link")).toHaveTextContent("a1b2c3d4");
    expect(sharing.getByText("Shared with")).toBeInTheDocument();
    expect(sharing.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["default", "profil"]);
  });

  it("reads an unlinked workspace as independent and absent ids as dashes", async () => {
    await renderWith({ created_at_ms: new Date(2025, 2, 4).getTime() });
    expect(row("Sharing", "Workspace link")).toHaveTextContent("independent");
    expect(section("Sharing").queryByText("Shared with")).toBeNull();
    expect(row("Machine", "Device id")).toHaveTextContent("—");
    expect(row("Machine", "Org")).toHaveTextContent("—");
    expect(row("Machine", "Created").querySelector("dd")!.textContent).toBe(
      new Date(2025, 2, 4).toLocaleDateString(undefined, { year: "numeric", month: "short", day: "numeric" }),
    );
  });

  it("cuts the machine ids to 8 characters", async () => {
    await renderWith({ device_id: "d3v1c3-0a1b2c3d", org_id: "9a8b7c6d-1234-4abc-8def-0123456789ab" });
    expect(row("Machine", "Device id")).toHaveTextContent("d3v1c3-0");
    expect(row("Machine", "Org")).toHaveTextContent("9a8b7c6d");
  });
});

describe("ProfileDetail actions", () => {
  it("launches the install, opens its data folder and copies its path", async () => {
    const open = vi.fn();
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("open", open);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const p = await renderWith({});
    fireEvent.click(screen.getByRole("button", { name: "Launch this profile" }));
    expect(p.onLaunch).toHaveBeenCalledWith(work);
    fireEvent.click(screen.getByRole("button", { name: "Open data folder" }));
    expect(open).toHaveBeenCalledWith("file:///Users/sam/Library/Application%20Support/Claude-work", "_blank");
    fireEvent.click(screen.getByRole("button", { name: "Copy data dir path" }));
    expect(writeText).toHaveBeenCalledWith("/Users/sam/Library/Application Support/Claude-work");
    expect(screen.getByText("~/Library/Application Support/Claude-work")).toBeInTheDocument();
    expect(invokeMock).toHaveBeenCalledTimes(1);
    Reflect.deleteProperty(navigator, "clipboard");
  });

  it("copies nothing and fails nothing without a clipboard", async () => {
    await renderWith({});
    expect(() => fireEvent.click(screen.getByRole("button", { name: "Copy data dir path" }))).not.toThrow();
  });

  it("cannot launch a running install and marks it live", async () => {
    await renderWith({}, { install: desktopInstall("work", { is_running: true }) });
    const launch = screen.getByRole("button", { name: "Already running — bring window forward" });
    expect(launch).toBeDisabled();
    expect(screen.getByText("live")).toBeInTheDocument();
  });

  it.each([
    [desktopInstall("default"), "claude", "Default Desktop", "Delete “Default ~/.claude”?"],
    [desktopInstall("default"), "codex", "Default Desktop", "Delete “Default Codex”?"],
    [desktopInstall("work"), "claude", "Profile", "Delete “work”?"],
  ] as const)("names %j in the %s world for the delete dialog", async (install, world, kindLine, question) => {
    const onDelete = vi.fn(() => Promise.resolve());
    await renderWith({}, { install, world, onDelete });
    expect(screen.getByText(kindLine)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Delete profile…" }));
    expect(screen.getByRole("dialog")).toHaveTextContent(question);
  });

  it("shows no delete button without a delete action", async () => {
    await renderWith({});
    expect(screen.queryByRole("button", { name: "Delete profile…" })).toBeNull();
  });

  it("reads no statistics for a Codex install but offers its actions", async () => {
    const p = props({ world: "codex", onDelete: vi.fn() });
    render(<ProfileDetail {...p} />);
    await settle();
    expect(invokeMock).not.toHaveBeenCalled();
    expect(screen.queryByText("Could not read this profile's stats.")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Launch this profile" }));
    expect(p.onLaunch).toHaveBeenCalledWith(work);
  });
});
