// Records as the core sends them, for the views' tests and the dev preview.
// Plain data only: nothing here may import a test library, since the dev
// preview runs in the browser.
import type { CodeInstall, DesktopInstall, ProfileStats } from "../lib/types";

export function desktopInstall(name: string, overrides: Partial<DesktopInstall> = {}): DesktopInstall {
  const isDefault = name === "default";
  return {
    id: isDefault ? "default" : `profile:${name}`,
    name,
    kind: isDefault ? "default" : "profile",
    data_dir: isDefault ? "/Users/sam/Library/Application Support/Claude" : `/Users/sam/Library/Application Support/Claude-${name}`,
    app_path: "/Applications/Claude.app",
    launcher_path: isDefault ? null : `/Users/sam/Applications/Claude ${name}.app`,
    managed: !isDefault,
    is_running: false,
    ...overrides,
  };
}

export function codeInstall(name: string, overrides: Partial<CodeInstall> = {}): CodeInstall {
  const isDefault = name === "default";
  return {
    id: isDefault ? "default" : `profile:${name}`,
    name: isDefault ? "Default" : name,
    kind: isDefault ? "default" : "profile",
    config_dir: isDefault ? "/Users/sam/.claude" : `/Users/sam/.claude-${name}`,
    alias_name: isDefault ? null : `claude-${name}`,
    managed: !isDefault,
    ...overrides,
  };
}

export function profileStats(overrides: Partial<ProfileStats> = {}): ProfileStats {
  return {
    install_id: "profile:work",
    install_name: "work",
    kind: "profile",
    data_dir: "/Users/sam/Library/Application Support/Claude-work",
    account_id: null,
    org_id: null,
    identities: [],
    tokens_today: 0,
    tokens_today_date: null,
    code_sessions_last_5h: 0,
    code_sessions_last_24h: 0,
    code_sessions_last_7d: 0,
    code_sessions_last_30d: 0,
    code_sessions_per_day_baseline: 0,
    code_sessions_today: 0,
    top_model_last_7d: null,
    device_id: null,
    ssh_remote_count: 0,
    disk_bytes: null,
    code_panel_bytes: null,
    cowork_agent_bytes: null,
    created_at_ms: null,
    last_activity_ms: null,
    code_session_count: 0,
    code_total_bytes: 0,
    code_recent_cwds: [],
    cowork_session_count: 0,
    extension_count: 0,
    mcp_server_count: 0,
    cowork_skill_count: 0,
    link_group: null,
    shared_with: [],
    ...overrides,
  };
}
