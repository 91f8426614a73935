// The typed command client: one method per native command the front end uses.
// Each method sends the command name and its arguments under their own
// (camelCase) keys and hands back the shell's promise untouched: no state, no
// retries, no wrapping of the error text a rejected command carries.

import { invoke, isDesktopShell } from "./shell";
import type {
  BatchImportResult,
  CodeInstall,
  CodeProject,
  CodexInstall,
  CopySummary,
  DesktopInstall,
  ImportResult,
  LibraryCellChange,
  LibraryKind,
  LibraryRow,
  LocalSession,
  PairCodeProjectShare,
  PairCodeShareChange,
  PairCoworkSkillChange,
  PairCoworkSkillsResult,
  PairDesktopCodeHistory,
  PairDesktopCodeHistoryChange,
  PairExtensionShare,
  PairMcpServerChange,
  PairMcpServerShare,
  PairPreferenceChange,
  PairPreferenceShare,
  PairShareChange,
  ProfileStats,
  SessionShareRow,
  UnifiedSession,
  World,
} from "./types";

export { isDesktopShell };

// ---- Snapshot records (camelCase, unlike every other record) -----------------

export interface BackupManifest {
  id: string;
  createdAtMs: number;
  reason: string;
  label: string;
  totalFiles: number;
  totalBytes: number;
  /** Opaque to the views. */
  entries: unknown[];
}

/** Payload of the "tandrel://backup" event. */
export type BackupEvent = Omit<BackupManifest, "entries">;

export interface RestoreSummary {
  id: string;
  createdAtMs: number;
  restored: number;
  relinked: number;
  relinkSkipped: number;
}

// ---- Library kinds -------------------------------------------------------------

/** The list command behind each library kind. */
export const LIBRARY_LIST_COMMANDS: Readonly<Record<LibraryKind, string>> = {
  code_history: "list_library_code_history",
  cowork_sessions: "list_library_cowork_sessions",
  extensions: "list_library_extensions",
  mcp_servers: "list_library_mcp",
  cowork_skills: "list_library_cowork_skills",
  skills: "list_skills_library",
  preferences: "list_library_preferences",
  claude_sessions: "list_claude_sessions_library",
  claude_skills: "list_claude_skills_library",
  codex_sessions: "list_codex_sessions_library",
  codex_skills: "list_codex_skills_library",
  codex_mcp: "list_codex_mcp_library",
  codex_preferences: "list_codex_preferences_library",
  mcp_cross: "list_mcp_cross_library",
  memory: "list_claude_memory_library",
  codex_memory: "list_codex_memory_library",
  memory_cross: "list_memory_library",
  // Import and export only; it shows the Codex session rows.
  sessions_cross: "list_codex_sessions_library",
};

/** The list command of a kind; an unknown kind falls back to the preferences. */
export function libraryListCommand(kind: string): string {
  return Object.hasOwn(LIBRARY_LIST_COMMANDS, kind)
    ? LIBRARY_LIST_COMMANDS[kind as LibraryKind]
    : LIBRARY_LIST_COMMANDS.preferences;
}

export type ExportFormat = "markdown" | "jsonl";
export type SessionKind = "claude_sessions" | "codex_sessions";

// ---- The client ------------------------------------------------------------------

export const api = {
  listDesktopInstalls: () => invoke<DesktopInstall[]>("list_desktop_installs"),
  createDesktopProfile: (name: string) => invoke<DesktopInstall>("create_desktop_profile", { name }),
  createCodeProfile: (name: string, seedFromDefault: boolean) =>
    invoke<CodeInstall>("create_code_profile", { name, seedFromDefault }),
  launchDesktopInstall: (installId: string) => invoke<void>("launch_desktop_install", { installId }),
  listPairSharing: (sourceDataDir: string, targetDataDir: string) =>
    invoke<PairExtensionShare[]>("list_pair_sharing", { sourceDataDir, targetDataDir }),
  applyPairSharing: (sourceDataDir: string, targetDataDir: string, changes: PairShareChange[]) =>
    invoke<CopySummary>("apply_pair_sharing", { sourceDataDir, targetDataDir, changes }),
  listCodeInstalls: () => invoke<CodeInstall[]>("list_code_installs"),
  listCodexInstalls: () => invoke<CodexInstall[]>("list_codex_installs"),
  createCodexProfile: (name: string) => invoke<CodexInstall>("create_codex_profile", { name }),
  launchCodexInstall: (installId: string) => invoke<void>("launch_codex_install", { installId }),
  deleteDesktopProfile: (installId: string, deleteData: boolean) =>
    invoke<void>("delete_desktop_profile", { installId, deleteData }),
  deleteCodexProfile: (installId: string, deleteData: boolean) =>
    invoke<void>("delete_codex_profile", { installId, deleteData }),
  listCodeHistory: (configDir: string) => invoke<CodeProject[]>("list_code_history", { configDir }),
  listPairCodeHistorySharing: (sourceConfigDir: string, targetConfigDir: string) =>
    invoke<PairCodeProjectShare[]>("list_pair_code_history_sharing", { sourceConfigDir, targetConfigDir }),
  applyPairCodeHistorySharing: (sourceConfigDir: string, targetConfigDir: string, changes: PairCodeShareChange[]) =>
    invoke<CopySummary>("apply_pair_code_history_sharing", { sourceConfigDir, targetConfigDir, changes }),
  listPairDesktopCodeHistory: (sourceDataDir: string, targetDataDir: string) =>
    invoke<PairDesktopCodeHistory>("list_pair_desktop_code_history", { sourceDataDir, targetDataDir }),
  applyPairDesktopCodeHistory: (sourceDataDir: string, targetDataDir: string, change: PairDesktopCodeHistoryChange) =>
    invoke<CopySummary>("apply_pair_desktop_code_history", { sourceDataDir, targetDataDir, change }),
  listPairMcpSharing: (sourceDataDir: string, targetDataDir: string) =>
    invoke<PairMcpServerShare[]>("list_pair_mcp_sharing", { sourceDataDir, targetDataDir }),
  applyPairMcpSharing: (sourceDataDir: string, targetDataDir: string, changes: PairMcpServerChange[]) =>
    invoke<CopySummary>("apply_pair_mcp_sharing", { sourceDataDir, targetDataDir, changes }),
  listPairCoworkSkillsSharing: (sourceDataDir: string, targetDataDir: string) =>
    invoke<PairCoworkSkillsResult>("list_pair_cowork_skills_sharing", { sourceDataDir, targetDataDir }),
  applyPairCoworkSkillsSharing: (sourceDataDir: string, targetDataDir: string, changes: PairCoworkSkillChange[]) =>
    invoke<CopySummary>("apply_pair_cowork_skills_sharing", { sourceDataDir, targetDataDir, changes }),
  listPairPreferenceSharing: (sourceDataDir: string, targetDataDir: string) =>
    invoke<PairPreferenceShare[]>("list_pair_preference_sharing", { sourceDataDir, targetDataDir }),
  applyPairPreferenceSharing: (sourceDataDir: string, targetDataDir: string, changes: PairPreferenceChange[]) =>
    invoke<CopySummary>("apply_pair_preference_sharing", { sourceDataDir, targetDataDir, changes }),
  /** The kind picks the command and is not sent. */
  listLibrary: (kind: LibraryKind | string) => invoke<LibraryRow[]>(libraryListCommand(kind)),
  importCodexSessionToClaude: (source: string) => invoke<ImportResult>("import_codex_session_to_claude", { source }),
  importClaudeSessionToCodex: (source: string) => invoke<ImportResult>("import_claude_session_to_codex", { source }),
  importCodexProjectToClaude: (installId: string, cwd: string) =>
    invoke<BatchImportResult>("import_codex_project_to_claude", { installId, cwd }),
  importClaudeProjectToCodex: (installId: string, projectId: string) =>
    invoke<BatchImportResult>("import_claude_project_to_codex", { installId, projectId }),
  importAllCodexToClaude: (installId: string) => invoke<BatchImportResult>("import_all_codex_to_claude", { installId }),
  importAllClaudeToCodex: (installId: string) => invoke<BatchImportResult>("import_all_claude_to_codex", { installId }),
  listSessionsForProject: (installId: string, rowId: string, isCowork: boolean) =>
    invoke<LocalSession[]>("list_sessions_for_project", { installId, rowId, isCowork }),
  listCodexSessionsForProject: (installId: string, cwd: string) =>
    invoke<LocalSession[]>("list_codex_sessions_for_project", { installId, cwd }),
  listClaudeSessionsForProject: (installId: string, projectId: string) =>
    invoke<LocalSession[]>("list_claude_sessions_for_project", { installId, projectId }),
  listSessionShareGrid: (kind: SessionKind, projectId: string) =>
    invoke<SessionShareRow[]>("list_session_share_grid", { kind, projectId }),
  readTextFile: (path: string) => invoke<string>("read_text_file", { path }),
  writeTextFile: (path: string, content: string) => invoke<void>("write_text_file", { path, content }),
  deleteContentPath: (path: string) => invoke<void>("delete_content_path", { path }),
  importMemoryFile: (source: string, target: string) => invoke<void>("import_memory_file", { source, target }),
  readMcpServer: (configPath: string, server: string) => invoke<string>("read_mcp_server", { configPath, server }),
  writeMcpServer: (configPath: string, server: string, body: string) =>
    invoke<void>("write_mcp_server", { configPath, server, body }),
  deleteMcpServer: (configPath: string, server: string) => invoke<void>("delete_mcp_server", { configPath, server }),
  getSessionTranscript: (installId: string, sessionId: string, world: World) =>
    invoke<string>("get_session_transcript", { installId, sessionId, world }),
  listAllSessions: () => invoke<UnifiedSession[]>("list_all_sessions"),
  exportSession: (installId: string, sessionId: string, world: World, format: ExportFormat) =>
    invoke<string>("export_session", { installId, sessionId, world, format }),
  revealPath: (path: string) => invoke<void>("reveal_path", { path }),
  deleteSessionFile: (installId: string, sessionId: string, world: World) =>
    invoke<void>("delete_session_file", { installId, sessionId, world }),
  applyLibraryChanges: (kind: LibraryKind, changes: LibraryCellChange[]) =>
    invoke<CopySummary>("apply_library_changes", { kind, changes }),
  getProfileStats: (installId: string) => invoke<ProfileStats>("get_profile_stats", { installId }),
  listBackups: () => invoke<BackupManifest[]>("list_backups"),
  createBackup: (reason: string, label: string) => invoke<BackupManifest>("create_backup", { reason, label }),
  restoreBackup: (id: string) => invoke<RestoreSummary>("restore_backup", { id }),
  /** An e-mail that is missing or empty goes out as null. */
  sendFeedback: (message: string, email?: string | null) =>
    invoke<void>("send_feedback", { message, email: email ? email : null }),
  openUrl: (url: string) => invoke<void>("open_url", { url }),
};

export type Api = typeof api;
