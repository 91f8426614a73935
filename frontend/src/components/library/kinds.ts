// The library page's tabs and content kinds: which kinds each tab lists, their
// labels, captions and empty-state hints, and which profile columns the matrix
// of a kind gets.

import {
  Bot,
  Brain,
  FileText,
  MessagesSquare,
  Plug,
  Puzzle,
  Repeat,
  Server,
  SlidersHorizontal,
  Sparkles,
  SquareTerminal,
  WandSparkles,
  type LucideIcon,
} from "lucide-react";
import type { CodeInstall, CodexInstall, DesktopInstall, LibraryKind } from "../../lib/types";

export type WorkTab = "claude" | "codex" | "sessions" | "share";

export const WORK_TABS: readonly WorkTab[] = ["claude", "codex", "sessions", "share"];

export const CLAUDE_KINDS: readonly LibraryKind[] = [
  "claude_sessions",
  "memory",
  "claude_skills",
  "cowork_skills",
  "mcp_servers",
  "preferences",
];

export const CODEX_KINDS: readonly LibraryKind[] = [
  "codex_sessions",
  "codex_memory",
  "codex_skills",
  "codex_mcp",
  "codex_preferences",
];

export const SHARE_KINDS: readonly LibraryKind[] = ["memory_cross", "skills", "mcp_cross"];

export const SHARE_NOTE =
  "Skills (SKILL.md) link live between Claude and Codex. MCP servers copy across the JSON↔TOML boundary.";

export interface KindDef {
  value: LibraryKind;
  label: string;
  icon: LucideIcon;
  blurb: string;
  crossTool: boolean;
}

export const KINDS: readonly KindDef[] = [
  { value: "code_history", label: "Code sessions", icon: SquareTerminal, blurb: "Cowork chat panel", crossTool: false },
  { value: "cowork_sessions", label: "Cowork sessions", icon: Bot, blurb: "Agent mode runs", crossTool: false },
  { value: "extensions", label: "Extensions", icon: Puzzle, blurb: "Desktop add-ons", crossTool: false },
  { value: "mcp_servers", label: "MCPs", icon: Plug, blurb: "claude_desktop_config.json", crossTool: false },
  { value: "cowork_skills", label: "Cowork skills", icon: WandSparkles, blurb: "local-agent skills", crossTool: false },
  { value: "skills", label: "Skills", icon: Sparkles, blurb: "~/.claude/skills + Codex", crossTool: true },
  { value: "mcp_cross", label: "MCP servers", icon: Server, blurb: "JSON ↔ TOML, copy", crossTool: true },
  { value: "memory_cross", label: "Memory", icon: Brain, blurb: "CLAUDE.md ↔ AGENTS.md", crossTool: true },
  { value: "memory", label: "Memory", icon: FileText, blurb: "CLAUDE.md across accounts", crossTool: false },
  { value: "codex_memory", label: "Memory", icon: FileText, blurb: "AGENTS.md across accounts", crossTool: false },
  { value: "preferences", label: "Preferences", icon: SlidersHorizontal, blurb: "allowlisted prefs", crossTool: false },
  { value: "codex_sessions", label: "Sessions", icon: MessagesSquare, blurb: "~/.codex/sessions", crossTool: false },
  { value: "codex_skills", label: "Skills", icon: Sparkles, blurb: "~/.codex/skills", crossTool: false },
  { value: "codex_mcp", label: "MCPs", icon: Plug, blurb: "config.toml", crossTool: false },
  {
    value: "codex_preferences",
    label: "Preferences",
    icon: SlidersHorizontal,
    blurb: "config.toml knobs",
    crossTool: false,
  },
  { value: "claude_sessions", label: "Sessions", icon: MessagesSquare, blurb: "~/.claude/projects", crossTool: false },
  { value: "claude_skills", label: "Skills", icon: Sparkles, blurb: "~/.claude/skills", crossTool: false },
  { value: "sessions_cross", label: "Sessions", icon: Repeat, blurb: "import / export", crossTool: true },
];

const KIND_BY_VALUE = new Map(KINDS.map((k) => [k.value, k]));

export function kindDef(kind: LibraryKind): KindDef {
  return KIND_BY_VALUE.get(kind)!;
}

export const EMPTY_HINTS: Readonly<Record<LibraryKind, string>> = {
  code_history: "No Cowork code sessions yet in any profile.",
  cowork_sessions: "No Cowork agent-mode sessions in any profile.",
  extensions: "No extensions installed in any profile.",
  mcp_servers: "No MCPs configured in any claude_desktop_config.json.",
  cowork_skills: "No Cowork skills — open Cowork in any profile once.",
  skills: "No skills found in ~/.claude/skills or ~/.codex/skills.",
  preferences: "Allowlisted preferences not set in any profile.",
  codex_sessions: "No Codex sessions in ~/.codex/sessions yet.",
  codex_skills: "No skills in ~/.codex/skills yet.",
  codex_mcp: "No MCP servers in ~/.codex/config.toml.",
  mcp_cross: "No stdio MCP servers found in Claude Code or Codex.",
  memory: "No CLAUDE.md in any Claude account yet.",
  codex_memory: "No AGENTS.md in any Codex account yet.",
  memory_cross: "No CLAUDE.md / AGENTS.md memory file in any account yet.",
  claude_sessions: "No Claude Code sessions in ~/.claude/projects yet.",
  claude_skills: "No skills in ~/.claude/skills yet.",
  codex_preferences: "No shareable preferences set in any Codex config.toml.",
  sessions_cross: "No sessions to import or export.",
};

export const KIND_SCOPE_CAPTION: Readonly<Partial<Record<LibraryKind, string>>> = {
  skills: "Skills are the one library Claude and Codex share — the Codex column links into ~/.codex/skills.",
  mcp_cross:
    "Copy stdio MCP servers between Claude Code (~/.claude.json, JSON) and Codex (~/.codex/config.toml, TOML). Toggle a cell to copy from the other side; collisions with a different config are refused.",
  memory_cross:
    "Share the agent memory file (Claude CLAUDE.md ↔ Codex AGENTS.md) between any accounts — same platform or across. It's just Markdown, so it links live like a skill. Toggle a cell to link it to another account's memory.",
  memory:
    "Share CLAUDE.md (agent memory) between your Claude accounts — a live symlink. Toggle a cell to link it to another account's memory.",
  codex_memory:
    "Share AGENTS.md (agent memory) between your Codex accounts — a live symlink. Toggle a cell to link it to another account's memory.",
  extensions: "Claude-only — Codex has no extensions equivalent.",
  mcp_servers:
    "Claude uses JSON, Codex uses TOML — cross-tool MCP would be copy-with-transform, not yet available.",
  cowork_skills: "Claude Cowork only — these are the per-profile Cowork agent skills.",
  cowork_sessions: "Claude-only content.",
  preferences: "Claude-only content.",
  codex_sessions:
    "Codex sessions grouped by project, one column per account. Open a project to import a session into Claude Code; toggle 'All Codex sessions' to symlink-share the whole sessions dir between accounts.",
  code_history: "Claude Code sessions by project. Open a project to export a session into Codex.",
  codex_skills:
    "Skills per Codex account (~/.codex-<name>/skills). Toggle a cell to share a skill between accounts (live symlink).",
  codex_mcp: "MCP servers per Codex account (config.toml). Toggle a cell to copy a server between accounts.",
  claude_sessions:
    "Claude Code CLI sessions (~/.claude/projects), one column per account. Toggle 'All Claude sessions' to symlink-share the whole dir between accounts.",
  claude_skills:
    "Skills per Claude account (~/.claude/skills). Toggle a cell to share a skill between accounts (live symlink).",
  codex_preferences:
    "Codex behaviour knobs from config.toml (model, approval, sandbox). Auth + active profile stay private. Note: model_provider may reference a provider that only exists in one account.",
  sessions_cross:
    "Import a Codex session into Claude Code, or export a Claude session into Codex — open a project and use the per-session action.",
};

/** The active kind after a change to `tab` (no kind is remembered per tab). */
export function kindAfterTabChange(tab: WorkTab, kind: LibraryKind): LibraryKind {
  switch (tab) {
    case "share":
      return "skills";
    case "codex":
      return CODEX_KINDS.includes(kind) ? kind : "codex_sessions";
    case "claude":
      return CLAUDE_KINDS.includes(kind) ? kind : "claude_sessions";
    case "sessions":
      return kind;
  }
}

// ---- Matrix columns ------------------------------------------------------------

/** A matrix column, shaped as a Claude Desktop install. */
export type Column = DesktopInstall;

export const CODEX_GLOBAL_COLUMN: Column = {
  id: "codex:global",
  name: "Codex",
  kind: "profile",
  data_dir: "~/.codex",
  app_path: null,
  launcher_path: null,
  managed: true,
  is_running: false,
};

export const CLAUDE_CODE_MCP_COLUMN: Column = {
  id: "claude:code",
  name: "Claude Code",
  kind: "default",
  data_dir: "~/.claude.json",
  app_path: null,
  launcher_path: null,
  managed: true,
  is_running: false,
};

function column(id: string, name: string, kind: string, dataDir: string, managed = true): Column {
  return { id, name, kind, data_dir: dataDir, app_path: null, launcher_path: null, managed, is_running: false };
}

const DEFAULT_CODEX_COLUMN = column("default", "Default", "default", "~/.codex");

function codexColumns(codexInstalls: readonly CodexInstall[]): Column[] {
  const cols = codexInstalls.map((i) => ({ ...i, name: isDefaultKind(i) ? "Default" : i.name }));
  return codexInstalls.some((i) => i.id === "default") ? cols : [DEFAULT_CODEX_COLUMN, ...cols];
}

const isDefaultKind = (i: { kind: string }) => i.kind === "default";

function codeColumn(i: CodeInstall, name: string, id = i.id, kind = i.kind): Column {
  return column(id, name, kind, i.config_dir, i.managed);
}

export interface ColumnSources {
  /** The ticked Claude Desktop installs, in side-bar order. */
  visibleDesktop: readonly DesktopInstall[];
  codexInstalls: readonly CodexInstall[];
  codeInstalls: readonly CodeInstall[];
}

/** The profile columns of a kind's matrix. */
export function matrixColumns(kind: LibraryKind, { visibleDesktop, codexInstalls, codeInstalls }: ColumnSources): Column[] {
  const claudeName = (i: CodeInstall) => (isDefaultKind(i) ? "Default ~/.claude" : i.name);
  if (CODEX_KINDS.includes(kind)) return codexColumns(codexInstalls);
  switch (kind) {
    case "mcp_cross":
      return [CLAUDE_CODE_MCP_COLUMN, CODEX_GLOBAL_COLUMN];
    case "memory_cross": {
      const codex = codexInstalls.length > 0 ? codexInstalls : [DEFAULT_CODEX_COLUMN];
      return [
        ...codeInstalls.map((i) => codeColumn(i, claudeName(i), `claude-code:${i.id}`, "default")),
        ...codex.map((i) =>
          column(`codex:${i.id}`, `Codex ${isDefaultKind(i) ? "Default" : i.name}`, "profile", i.data_dir, i.managed),
        ),
      ];
    }
    case "memory":
    case "claude_sessions":
    case "claude_skills":
      return codeInstalls.map((i) => codeColumn(i, claudeName(i)));
    case "skills":
      return [...codeInstalls.map((i) => codeColumn(i, i.name)), CODEX_GLOBAL_COLUMN];
    default:
      return [...visibleDesktop];
  }
}

/** The centre's line when a kind has no columns at all. */
export function noColumnsText(kind: LibraryKind): string {
  return kind === "skills" ? "No Claude Code or Codex install found." : "No Claude profiles checked — toggle one on the left.";
}
