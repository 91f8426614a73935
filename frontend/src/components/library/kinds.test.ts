import { describe, expect, it } from "vitest";
import { codeInstall, desktopInstall } from "../../test/fixtures";
import { CLAUDE_KINDS, CODEX_KINDS, KINDS, kindAfterTabChange, matrixColumns, SHARE_KINDS, type WorkTab } from "./kinds";
import type { LibraryKind } from "../../lib/types";

describe("kindAfterTabChange", () => {
  it.each([
    ["codex", "memory", "codex_sessions"],
    ["codex", "codex_skills", "codex_skills"],
    ["claude", "codex_sessions", "claude_sessions"],
    ["claude", "preferences", "preferences"],
    ["claude", "skills", "claude_sessions"],
    ["share", "memory", "skills"],
    ["share", "mcp_cross", "skills"],
    ["sessions", "codex_mcp", "codex_mcp"],
  ] as const)("to %s from %s → %s", (tab: WorkTab, from: LibraryKind, to: LibraryKind) => {
    expect(kindAfterTabChange(tab, from)).toBe(to);
  });

  it("remembers no kind per tab", () => {
    const back = kindAfterTabChange("claude", kindAfterTabChange("codex", "memory"));
    expect(back).toBe("claude_sessions");
  });
});

describe("KINDS", () => {
  it("defines every kind a tab lists exactly once", () => {
    const values = KINDS.map((k) => k.value);
    expect(new Set(values).size).toBe(values.length);
    for (const kind of [...CLAUDE_KINDS, ...CODEX_KINDS, ...SHARE_KINDS]) expect(values).toContain(kind);
  });
});

describe("matrixColumns", () => {
  const work = desktopInstall("work");
  const home = desktopInstall("home");
  const codexDefault = desktopInstall("default");
  const codexResearch = desktopInstall("research");
  const codes = [codeInstall("default"), codeInstall("work")];
  const cols = (kind: LibraryKind, over: Partial<Parameters<typeof matrixColumns>[1]> = {}) =>
    matrixColumns(kind, { visibleDesktop: [work, home], codexInstalls: [], codeInstalls: codes, ...over }).map(
      (c) => `${c.id}|${c.name}|${c.kind}`,
    );

  it.each([
    ["mcp_servers", {}, ["profile:work|work|profile", "profile:home|home|profile"]],
    ["mcp_servers", { visibleDesktop: [home] }, ["profile:home|home|profile"]],
    ["mcp_servers", { visibleDesktop: [] }, []],
    ["codex_sessions", {}, ["default|Default|default"]],
    ["codex_mcp", { codexInstalls: [codexResearch] }, ["default|Default|default", "profile:research|research|profile"]],
    ["codex_mcp", { codexInstalls: [codexDefault, codexResearch] }, ["default|Default|default", "profile:research|research|profile"]],
    ["memory", {}, ["default|Default ~/.claude|default", "profile:work|work|profile"]],
    ["skills", {}, ["default|Default|default", "profile:work|work|profile", "codex:global|Codex|profile"]],
    ["skills", { codeInstalls: [] }, ["codex:global|Codex|profile"]],
    ["mcp_cross", {}, ["claude:code|Claude Code|default", "codex:global|Codex|profile"]],
    [
      "memory_cross",
      { codexInstalls: [codexResearch] },
      [
        "claude-code:default|Default ~/.claude|default",
        "claude-code:profile:work|work|default",
        "codex:profile:research|Codex research|profile",
      ],
    ],
    ["memory_cross", { codeInstalls: [] }, ["codex:default|Codex Default|profile"]],
  ] as const)("%s with %j", (kind, over, expected) => {
    expect(cols(kind, over)).toEqual(expected);
  });
});
