// Records exchanged with the native core, field for field as the core writes
// them (snake_case keys; absent optional values arrive as null). Declarations
// only: nothing here ends up in the bundle.

// ---- Installs and profiles -------------------------------------------------

export interface DesktopInstall {
  id: string;
  name: string;
  kind: string;
  data_dir: string;
  app_path: string | null;
  launcher_path: string | null;
  managed: boolean;
  is_running: boolean;
}

/** A Codex desktop install: the same eight fields as a Claude Desktop one. */
export type CodexInstall = DesktopInstall;

export interface CodeInstall {
  id: string;
  name: string;
  kind: string;
  config_dir: string;
  alias_name: string | null;
  managed: boolean;
}

export interface ProfileIdentity {
  account_id: string;
  is_owner: boolean;
  account_name: string | null;
  email_address: string | null;
  agent_session_count: number;
  last_activity_ms: number | null;
}

export interface ProfileStats {
  install_id: string;
  install_name: string;
  kind: string;
  data_dir: string;
  account_id: string | null;
  org_id: string | null;
  identities: ProfileIdentity[];
  tokens_today: number;
  tokens_today_date: string | null;
  code_sessions_last_5h: number;
  code_sessions_last_24h: number;
  code_sessions_last_7d: number;
  code_sessions_last_30d: number;
  code_sessions_per_day_baseline: number;
  code_sessions_today: number;
  top_model_last_7d: string | null;
  device_id: string | null;
  ssh_remote_count: number;
  disk_bytes: number | null;
  code_panel_bytes: number | null;
  cowork_agent_bytes: number | null;
  created_at_ms: number | null;
  last_activity_ms: number | null;
  code_session_count: number;
  code_total_bytes: number;
  code_recent_cwds: string[];
  cowork_session_count: number;
  extension_count: number;
  mcp_server_count: number;
  cowork_skill_count: number;
  link_group: string | null;
  shared_with: string[];
}

// ---- Content library ---------------------------------------------------------

export type LibraryKind =
  | "claude_sessions"
  | "memory"
  | "claude_skills"
  | "cowork_skills"
  | "mcp_servers"
  | "preferences"
  | "codex_sessions"
  | "codex_memory"
  | "codex_skills"
  | "codex_mcp"
  | "codex_preferences"
  | "memory_cross"
  | "skills"
  | "mcp_cross"
  | "code_history"
  | "cowork_sessions"
  | "extensions"
  | "sessions_cross";

export type CellState = "shared" | "copied" | "diverged" | "independent" | "absent";

export interface LibraryCell {
  install_id: string;
  install_name: string;
  data_dir: string;
  kind: string;
  state: CellState;
  present: boolean;
  detail: string | null;
  digest: string | null;
  link_target_digest: string | null;
}

export interface LibraryRow {
  id: string;
  label: string;
  description: string | null;
  cells: LibraryCell[];
  interactive: boolean;
  group: string | null;
}

export interface LibraryCellChange {
  row_id: string;
  target_install_id: string;
  wants: boolean;
  source_install_id?: string | null;
}

export interface CopySummary {
  copied: number;
  skipped: number;
}

/** Which way a link between two profiles' items points. */
export type ShareDirection = "source-to-target" | "target-to-source" | "independent";

export interface PairShareChange {
  extension_id: string;
  shared: boolean;
}

export interface PairExtensionShare {
  id: string;
  source_has_extension: boolean;
  target_has_extension: boolean;
  source_has_settings: boolean;
  target_has_settings: boolean;
  shared: boolean;
  partial: boolean;
  direction: ShareDirection;
}

export interface PairMcpServerChange {
  name: string;
  copied: boolean;
}

export interface PairMcpServerShare {
  name: string;
  source_present: boolean;
  target_present: boolean;
  source_summary: string | null;
  target_summary: string | null;
  copied: boolean;
}

export interface PairPreferenceChange {
  key: string;
  scope: string;
  copied: boolean;
}

export interface PairPreferenceShare {
  key: string;
  scope: string;
  label: string;
  source_present: boolean;
  target_present: boolean;
  source_value: unknown;
  target_value: unknown;
  copied: boolean;
}

export interface PairCoworkSkillChange {
  skill_id: string;
  shared: boolean;
}

export interface PairCoworkSkillShare {
  skill_id: string;
  name: string;
  description: string | null;
  source_present: boolean;
  target_present: boolean;
  source_enabled: boolean;
  target_enabled: boolean;
  shared: boolean;
}

export interface PairCoworkSkillsResult {
  rows: PairCoworkSkillShare[];
  source_needs_bootstrap: boolean;
  target_needs_bootstrap: boolean;
}

// ---- Sessions and code history -------------------------------------------------

export type World = "claude" | "codex";

export interface UnifiedSession {
  session_id: string;
  agent: string;
  world: World;
  install_id: string;
  account_label: string;
  account_email: string | null;
  title: string | null;
  preview: string | null;
  cwd: string | null;
  model: string | null;
  created_at_ms: number;
  last_activity_ms: number;
  size_bytes: number;
  message_count: number | null;
  path: string;
}

export interface LocalSession {
  session_id: string;
  title: string | null;
  preview: string | null;
  cwd: string | null;
  process_name: string | null;
  model: string | null;
  created_at_ms: number;
  last_activity_ms: number;
  account_name: string | null;
  email_address: string | null;
}

export interface CodeProject {
  id: string;
  display_path: string;
  session_count: number;
  total_bytes: number;
  last_modified_ms: number;
  first_message_preview: string | null;
}

export interface SessionShareCell {
  install_id: string;
  install_name: string;
  state: "shared" | "independent" | "absent";
  actionable: boolean;
}

export interface SessionShareRow {
  session_id: string;
  title: string | null;
  cwd: string | null;
  model: string | null;
  last_activity_ms: number;
  active: boolean;
  cells: SessionShareCell[];
}

export interface ImportResult {
  from: string;
  path: string;
  session_id: string;
  cwd: string;
  turns: number;
  picker: string | null;
}

export interface BatchImportResult {
  imported: number;
  failed: number;
}

export interface PairCodeShareChange {
  project_id: string;
  shared: boolean;
}

export interface PairCodeProjectShare {
  id: string;
  display_path: string;
  source_present: boolean;
  target_present: boolean;
  source_session_count: number;
  target_session_count: number;
  source_bytes: number;
  target_bytes: number;
  source_last_modified_ms: number;
  target_last_modified_ms: number;
  shared: boolean;
  direction: ShareDirection;
}

export interface DesktopCodeWorkspaceRef {
  device_id: string;
  workspace_id: string;
}

export interface DesktopCodeHistoryStat {
  present: boolean;
  session_count: number;
  total_bytes: number;
  last_activity_ms: number;
  recent_cwds: string[];
  primary_workspace: DesktopCodeWorkspaceRef | null;
}

export interface PairDesktopCodeHistory {
  source: DesktopCodeHistoryStat;
  target: DesktopCodeHistoryStat;
  shared: boolean;
  direction: ShareDirection;
  target_needs_bootstrap: boolean;
  source_needs_bootstrap: boolean;
  legacy_whole_dir_link: boolean;
}

export interface PairDesktopCodeHistoryChange {
  shared: boolean;
}
