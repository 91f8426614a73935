// The pure rules of the profile side bars: display order, which columns stay
// ticked after a load, when a polled list replaces the shown one, and the
// texts the side bars and the delete dialog put on screen.

import type { CodeInstall, CodexInstall, DesktopInstall, World } from "../../lib/types";

export const isDefault = (install: { kind: string }) => install.kind === "default";

/** Running installs first, then the default one, then the rest; by name within each group. */
export function sortedInstalls(installs: readonly DesktopInstall[]): DesktopInstall[] {
  const group = (i: DesktopInstall) => (i.is_running ? 0 : isDefault(i) ? 1 : 2);
  return [...installs].sort((a, b) => group(a) - group(b) || a.name.localeCompare(b.name));
}

/**
 * The ticked ids after a full load: every id on the first load, else the ones
 * still listed, and every id again when none of those is left.
 */
export function nextVisibleIds(previous: ReadonlySet<string>, listed: readonly DesktopInstall[]): Set<string> {
  const all = new Set(listed.map((i) => i.id));
  if (previous.size === 0) return all;
  const kept = new Set([...previous].filter((id) => all.has(id)));
  return kept.size === 0 ? all : kept;
}

/**
 * Whether a polled list replaces the shown one: only when its length or a
 * running flag at some position differs. Other changes wait for a full load,
 * so a poll never reorders rows under the pointer for nothing.
 */
export function pollReplaces(shown: readonly DesktopInstall[], polled: readonly DesktopInstall[]): boolean {
  if (shown.length !== polled.length) return true;
  return shown.some((install, i) => install.is_running !== polled[i]!.is_running);
}

/** The side-bar count of the Claude tab: ticked (among those listed) over listed. */
export function visibleCount(installs: readonly DesktopInstall[], visibleIds: ReadonlySet<string>): string {
  return `${installs.filter((i) => visibleIds.has(i.id)).length}/${installs.length}`;
}

/** "Default" for the default install, else its name. */
export function rowName(install: DesktopInstall | CodexInstall): string {
  return isDefault(install) ? "Default" : install.name;
}

export function launchToast(install: DesktopInstall | CodexInstall, world: World): string {
  if (world === "claude") return `Launching ${install.name}…`;
  return isDefault(install) ? "Launching Codex…" : `Launching Codex ${install.name}…`;
}

export function createdClaudeToast(name: string, desktop: DesktopInstall, code: CodeInstall): string {
  const alias = code.alias_name ?? `claude-${name}`;
  return `Created Claude profile: Desktop launcher (${desktop.name}) + Code alias ${alias}.`;
}

export function createdCodexToast(codex: CodexInstall): string {
  return `Created Codex profile: Codex launcher (${codex.name}).`;
}

export function deletedToast(install: DesktopInstall | CodexInstall, world: World, deleteData: boolean): string {
  const name = world === "codex" ? `Codex ${install.name}` : install.name;
  return deleteData ? `Deleted ${name} — data erased.` : `Deleted ${name}.`;
}

/** The name the delete dialog uses for an install. */
export function deleteDialogName(install: DesktopInstall | CodexInstall, world: World): string {
  if (!isDefault(install)) return install.name;
  return world === "codex" ? "Default Codex" : "Default ~/.claude";
}

/** What a delete removes, as the dialog lists it. */
export function deleteListItems(kind: string, world: World, name: string): string[] {
  if (kind === "default") {
    return world === "codex"
      ? ["The real Codex data dir + ~/.codex agent home (login, sessions)"]
      : ["The real ~/Library Claude data dir — your primary login + all chats"];
  }
  return world === "codex"
    ? ["Launcher app", "Registry entry"]
    : ["Launcher app", `Code CLI alias claude-${name}`, "Registry entry"];
}
