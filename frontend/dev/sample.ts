// Sample installs and statistics for the dev preview; a fake of the bridge
// the desktop shell injects, answering the profile commands from memory.
import type { CodeInstall, CodexInstall, DesktopInstall, ProfileIdentity, ProfileStats } from "../src/lib/types";
import { profileStats } from "../src/test/records";

const HOME = "/Users/sam";
const SUPPORT = `${HOME}/Library/Application Support`;
const HOUR = 3_600_000;
const DAY = 24 * HOUR;

function desktop(id: string, name: string, running: boolean): DesktopInstall {
  const isDefault = id === "default";
  const title = name.charAt(0).toUpperCase() + name.slice(1);
  return {
    id,
    name,
    kind: isDefault ? "default" : "profile",
    data_dir: isDefault ? `${SUPPORT}/Claude` : `${SUPPORT}/Claude-${title}`,
    app_path: "/Applications/Claude.app",
    launcher_path: isDefault ? null : `${HOME}/Applications/Claude ${title}.app`,
    managed: !isDefault,
    is_running: running,
  };
}

function codex(id: string, name: string, running: boolean): CodexInstall {
  const isDefault = id === "default";
  return {
    ...desktop(id, name, running),
    data_dir: isDefault ? `${SUPPORT}/Codex` : `${SUPPORT}/Codex-${name}`,
    app_path: "/Applications/Codex.app",
    launcher_path: isDefault ? null : `${HOME}/Applications/Codex ${name}.app`,
  };
}

function identity(id: string, owner: boolean, name: string | null, email: string | null, runs: number, ago: number | null): ProfileIdentity {
  return {
    account_id: id,
    is_owner: owner,
    account_name: name,
    email_address: email,
    agent_session_count: runs,
    last_activity_ms: ago === null ? null : Date.now() - ago,
  };
}

// The statistics of `install`: no figures but the given ones.
function stats(install: DesktopInstall, figures: Partial<ProfileStats>): ProfileStats {
  return profileStats({
    install_id: install.id,
    install_name: install.name,
    kind: install.kind,
    data_dir: install.data_dir,
    ...figures,
  });
}

function localDay(offsetDays: number): string {
  const d = new Date(Date.now() + offsetDays * DAY);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

export interface Sample {
  desktop: DesktopInstall[];
  codex: CodexInstall[];
  code: CodeInstall[];
  stats: Map<string, ProfileStats>;
}

export function makeSample(params: URLSearchParams): Sample {
  const desktopList =
    params.get("desktop") === "0"
      ? []
      : [
          desktop("default", "default", true),
          desktop("profile:work", "work", false),
          desktop("profile:personal", "personal", false),
          desktop("profile:client-acme-research-long-name", "client-acme-research-long-name", true),
        ];
  const codexList = params.get("codex") === "0" ? [] : [codex("default", "default", false), codex("profile:research", "research", true)];
  const code: CodeInstall[] = [
    { id: "default", name: "Default", kind: "default", config_dir: `${HOME}/.claude`, alias_name: null, managed: false },
    { id: "profile:work", name: "work", kind: "profile", config_dir: `${HOME}/.claude-work`, alias_name: "claude-work", managed: true },
  ];
  const byId = new Map(desktopList.map((i) => [i.id, i]));
  const table = new Map<string, ProfileStats>();
  const def = byId.get("default");
  if (def) {
    table.set(
      "default",
      stats(def, {
        account_id: "4f1c2a9e-7b3d-4e11-9c0a-2d5e8f6a1b3c",
        org_id: "9a8b7c6d-1234-4abc-8def-0123456789ab",
        identities: [identity("4f1c2a9e-7b3d-4e11-9c0a-2d5e8f6a1b3c", true, "Sam Rivera", "sam@example.com", 14, 2 * HOUR)],
        tokens_today: 1_284_311,
        tokens_today_date: localDay(0),
        code_sessions_last_5h: 6,
        code_sessions_last_7d: 31,
        code_sessions_last_30d: 88,
        code_sessions_per_day_baseline: 4.285714,
        code_sessions_today: 6,
        top_model_last_7d: "opus-4",
        device_id: "d3v1c3-0a1b2c3d",
        ssh_remote_count: 2,
        disk_bytes: 2_684_354_560,
        code_panel_bytes: 412_090_368,
        cowork_agent_bytes: 96_468_992,
        created_at_ms: Date.now() - 400 * DAY,
        code_recent_cwds: [
          `${HOME}/code/tandrel`,
          `${HOME}/code/site`,
          `${HOME}/work/infra/terraform/modules/networking/vpc-peering-cross-region`,
        ],
        extension_count: 3,
        mcp_server_count: 4,
        cowork_skill_count: 7,
        link_group: "a1b2c3d4",
        shared_with: ["profile:work", "profile:gone"],
      }),
    );
  }
  const work = byId.get("profile:work");
  if (work) {
    table.set(
      "profile:work",
      stats(work, {
        account_id: "77aa0b1e-5c2d-4f00-8e9a-3b4c5d6e7f80",
        identities: [
          identity("77aa0b1e-5c2d-4f00-8e9a-3b4c5d6e7f80", true, "Sam (Work)", "sam@acme.example", 9, 3 * DAY),
          identity("1b2c3d4e-aaaa-4bbb-8ccc-111122223333", false, "Jordan Lee", "jordan.lee.with.a.long.address@acme.example", 1, 40 * DAY),
          identity("c0ffee00-0000-4000-8000-000000000000", false, null, null, 0, null),
        ],
        tokens_today: 48_120,
        tokens_today_date: localDay(-1),
        code_sessions_last_5h: 1,
        code_sessions_last_7d: 4,
        code_sessions_per_day_baseline: 2,
        code_sessions_today: 1,
        disk_bytes: 1536,
        code_panel_bytes: 0,
        created_at_ms: Date.now() - 30 * DAY,
        link_group: "a1b2c3d4",
        shared_with: ["default"],
      }),
    );
  }
  const personal = byId.get("profile:personal");
  if (personal) table.set("profile:personal", stats(personal, {}));
  // The long-named profile has no statistics: its request fails.
  return { desktop: desktopList, codex: codexList, code, stats: table };
}
