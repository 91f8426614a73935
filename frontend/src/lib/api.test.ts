import { beforeEach, describe, expect, it, vi } from "vitest";
import { api, libraryListCommand, LIBRARY_LIST_COMMANDS } from "./api";
import { invoke } from "./shell";

vi.mock("./shell", () => ({
  invoke: vi.fn(() => Promise.resolve("result")),
  isDesktopShell: vi.fn(() => true),
}));

const invokeMock = vi.mocked(invoke);

type Method = keyof typeof api;
type Case = [method: Method, args: unknown[], command: string, sent: Record<string, unknown> | undefined];

const change = { row_id: "r", target_install_id: "t", wants: true };

// Every method but listLibrary, in the module's order: what it sends and under which keys.
const CASES: Case[] = [
  ["listDesktopInstalls", [], "list_desktop_installs", undefined],
  ["createDesktopProfile", ["work"], "create_desktop_profile", { name: "work" }],
  ["createCodeProfile", ["work", true], "create_code_profile", { name: "work", seedFromDefault: true }],
  ["launchDesktopInstall", ["profile:work"], "launch_desktop_install", { installId: "profile:work" }],
  ["listPairSharing", ["/s", "/t"], "list_pair_sharing", { sourceDataDir: "/s", targetDataDir: "/t" }],
  [
    "applyPairSharing",
    ["/s", "/t", [{ extension_id: "e", shared: true }]],
    "apply_pair_sharing",
    { sourceDataDir: "/s", targetDataDir: "/t", changes: [{ extension_id: "e", shared: true }] },
  ],
  ["listCodeInstalls", [], "list_code_installs", undefined],
  ["listCodexInstalls", [], "list_codex_installs", undefined],
  ["createCodexProfile", ["work"], "create_codex_profile", { name: "work" }],
  ["launchCodexInstall", ["profile:work"], "launch_codex_install", { installId: "profile:work" }],
  ["deleteDesktopProfile", ["profile:w", false], "delete_desktop_profile", { installId: "profile:w", deleteData: false }],
  ["deleteCodexProfile", ["profile:w", true], "delete_codex_profile", { installId: "profile:w", deleteData: true }],
  ["listCodeHistory", ["/c"], "list_code_history", { configDir: "/c" }],
  [
    "listPairCodeHistorySharing",
    ["/a", "/b"],
    "list_pair_code_history_sharing",
    { sourceConfigDir: "/a", targetConfigDir: "/b" },
  ],
  [
    "applyPairCodeHistorySharing",
    ["/a", "/b", [{ project_id: "p", shared: false }]],
    "apply_pair_code_history_sharing",
    { sourceConfigDir: "/a", targetConfigDir: "/b", changes: [{ project_id: "p", shared: false }] },
  ],
  [
    "listPairDesktopCodeHistory",
    ["/s", "/t"],
    "list_pair_desktop_code_history",
    { sourceDataDir: "/s", targetDataDir: "/t" },
  ],
  [
    "applyPairDesktopCodeHistory",
    ["/s", "/t", { shared: true }],
    "apply_pair_desktop_code_history",
    { sourceDataDir: "/s", targetDataDir: "/t", change: { shared: true } },
  ],
  ["listPairMcpSharing", ["/s", "/t"], "list_pair_mcp_sharing", { sourceDataDir: "/s", targetDataDir: "/t" }],
  [
    "applyPairMcpSharing",
    ["/s", "/t", [{ name: "m", copied: true }]],
    "apply_pair_mcp_sharing",
    { sourceDataDir: "/s", targetDataDir: "/t", changes: [{ name: "m", copied: true }] },
  ],
  [
    "listPairCoworkSkillsSharing",
    ["/s", "/t"],
    "list_pair_cowork_skills_sharing",
    { sourceDataDir: "/s", targetDataDir: "/t" },
  ],
  [
    "applyPairCoworkSkillsSharing",
    ["/s", "/t", [{ skill_id: "k", shared: true }]],
    "apply_pair_cowork_skills_sharing",
    { sourceDataDir: "/s", targetDataDir: "/t", changes: [{ skill_id: "k", shared: true }] },
  ],
  [
    "listPairPreferenceSharing",
    ["/s", "/t"],
    "list_pair_preference_sharing",
    { sourceDataDir: "/s", targetDataDir: "/t" },
  ],
  [
    "applyPairPreferenceSharing",
    ["/s", "/t", [{ key: "k", scope: "ui", copied: false }]],
    "apply_pair_preference_sharing",
    { sourceDataDir: "/s", targetDataDir: "/t", changes: [{ key: "k", scope: "ui", copied: false }] },
  ],
  ["importCodexSessionToClaude", ["abc"], "import_codex_session_to_claude", { source: "abc" }],
  ["importClaudeSessionToCodex", [""], "import_claude_session_to_codex", { source: "" }],
  ["importCodexProjectToClaude", ["default", "/w"], "import_codex_project_to_claude", { installId: "default", cwd: "/w" }],
  [
    "importClaudeProjectToCodex",
    ["default", "-w"],
    "import_claude_project_to_codex",
    { installId: "default", projectId: "-w" },
  ],
  ["importAllCodexToClaude", ["default"], "import_all_codex_to_claude", { installId: "default" }],
  ["importAllClaudeToCodex", ["default"], "import_all_claude_to_codex", { installId: "default" }],
  [
    "listSessionsForProject",
    ["default", "__workspace__", false],
    "list_sessions_for_project",
    { installId: "default", rowId: "__workspace__", isCowork: false },
  ],
  ["listCodexSessionsForProject", ["default", "/w"], "list_codex_sessions_for_project", { installId: "default", cwd: "/w" }],
  [
    "listClaudeSessionsForProject",
    ["default", "-w"],
    "list_claude_sessions_for_project",
    { installId: "default", projectId: "-w" },
  ],
  [
    "listSessionShareGrid",
    ["codex_sessions", "/w"],
    "list_session_share_grid",
    { kind: "codex_sessions", projectId: "/w" },
  ],
  ["readTextFile", ["~/a.md"], "read_text_file", { path: "~/a.md" }],
  ["writeTextFile", ["~/a.md", "x"], "write_text_file", { path: "~/a.md", content: "x" }],
  ["deleteContentPath", ["~/a.md"], "delete_content_path", { path: "~/a.md" }],
  ["importMemoryFile", ["/a", "/b"], "import_memory_file", { source: "/a", target: "/b" }],
  ["readMcpServer", ["/c.json", "srv"], "read_mcp_server", { configPath: "/c.json", server: "srv" }],
  ["writeMcpServer", ["/c.json", "srv", "{}"], "write_mcp_server", { configPath: "/c.json", server: "srv", body: "{}" }],
  ["deleteMcpServer", ["/c.json", "srv"], "delete_mcp_server", { configPath: "/c.json", server: "srv" }],
  [
    "getSessionTranscript",
    ["default", "s1", "codex"],
    "get_session_transcript",
    { installId: "default", sessionId: "s1", world: "codex" },
  ],
  ["listAllSessions", [], "list_all_sessions", undefined],
  [
    "exportSession",
    ["default", "s1", "claude", "markdown"],
    "export_session",
    { installId: "default", sessionId: "s1", world: "claude", format: "markdown" },
  ],
  ["revealPath", ["/x"], "reveal_path", { path: "/x" }],
  [
    "deleteSessionFile",
    ["default", "s1", "claude"],
    "delete_session_file",
    { installId: "default", sessionId: "s1", world: "claude" },
  ],
  ["applyLibraryChanges", ["memory", [change]], "apply_library_changes", { kind: "memory", changes: [change] }],
  ["getProfileStats", ["default"], "get_profile_stats", { installId: "default" }],
  ["listBackups", [], "list_backups", undefined],
  ["createBackup", ["manual", "Manual backup"], "create_backup", { reason: "manual", label: "Manual backup" }],
  ["restoreBackup", ["20240101-000000000-0001"], "restore_backup", { id: "20240101-000000000-0001" }],
  ["sendFeedback", ["hello", "me@example.com"], "send_feedback", { message: "hello", email: "me@example.com" }],
  ["openUrl", ["https://example.com"], "open_url", { url: "https://example.com" }],
];

function call(method: Method, args: unknown[]): Promise<unknown> {
  return (api[method] as (...a: unknown[]) => Promise<unknown>)(...args);
}

beforeEach(() => invokeMock.mockClear());

describe("api methods", () => {
  it.each(CASES)("%s sends %s with its keys", async (method, args, command, sent) => {
    await expect(call(method, args)).resolves.toBe("result");
    expect(invokeMock).toHaveBeenCalledTimes(1);
    // A method without parameters sends no argument object at all.
    expect(invokeMock.mock.calls[0]).toEqual(sent === undefined ? [command] : [command, sent]);
  });

  it("has one method per wrapped command and nothing else", () => {
    const listed = CASES.map(([method]) => method);
    expect(Object.keys(api)).toEqual([...listed.slice(0, 23), "listLibrary", ...listed.slice(23)]);
  });

  it("wraps 69 commands, none of the four extension commands", () => {
    const commands = new Set([...CASES.map(([, , command]) => command), ...Object.values(LIBRARY_LIST_COMMANDS)]);
    expect(commands.size).toBe(69);
    for (const unwrapped of [
      "list_extension_matrix",
      "list_extension_library",
      "copy_selected_extensions",
      "copy_extension_to_targets",
    ]) {
      expect(commands.has(unwrapped)).toBe(false);
    }
  });

  it("rejects with the command's error text unchanged", async () => {
    invokeMock.mockReturnValueOnce(Promise.reject("Profile profile:x not found"));
    await expect(api.getProfileStats("profile:x")).rejects.toBe("Profile profile:x not found");
  });
});

describe("sendFeedback e-mail", () => {
  it.each([
    ["missing", undefined, null],
    ["null", null, null],
    ["empty", "", null],
    ["given", " me@example.com ", " me@example.com "],
  ])("%s is sent as %j", async (_name, email, sent) => {
    await api.sendFeedback("hi there", email);
    expect(invokeMock).toHaveBeenCalledWith("send_feedback", { message: "hi there", email: sent });
  });
});

describe("listLibrary kind map", () => {
  const KINDS: [kind: string, command: string][] = [
    ["code_history", "list_library_code_history"],
    ["cowork_sessions", "list_library_cowork_sessions"],
    ["extensions", "list_library_extensions"],
    ["mcp_servers", "list_library_mcp"],
    ["cowork_skills", "list_library_cowork_skills"],
    ["skills", "list_skills_library"],
    ["preferences", "list_library_preferences"],
    ["claude_sessions", "list_claude_sessions_library"],
    ["claude_skills", "list_claude_skills_library"],
    ["codex_sessions", "list_codex_sessions_library"],
    ["codex_skills", "list_codex_skills_library"],
    ["codex_mcp", "list_codex_mcp_library"],
    ["codex_preferences", "list_codex_preferences_library"],
    ["mcp_cross", "list_mcp_cross_library"],
    ["memory", "list_claude_memory_library"],
    ["codex_memory", "list_codex_memory_library"],
    ["memory_cross", "list_memory_library"],
    ["sessions_cross", "list_codex_sessions_library"],
    // Outside the 18 kinds, including names inherited by every object.
    ["bogus", "list_library_preferences"],
    ["", "list_library_preferences"],
    ["toString", "list_library_preferences"],
    ["__proto__", "list_library_preferences"],
  ];

  it.each(KINDS)("%j lists with %s and sends no arguments", async (kind, command) => {
    await api.listLibrary(kind);
    expect(invokeMock.mock.calls).toEqual([[command]]);
    expect(libraryListCommand(kind)).toBe(command);
  });

  it("covers all 18 kinds with 17 commands", () => {
    expect(Object.keys(LIBRARY_LIST_COMMANDS)).toHaveLength(18);
    expect(new Set(Object.values(LIBRARY_LIST_COMMANDS)).size).toBe(17);
  });
});
