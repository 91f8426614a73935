import { describe, expect, it } from "vitest";
import { codeInstall, desktopInstall } from "../../test/fixtures";
import {
  createdClaudeToast,
  createdCodexToast,
  deletedToast,
  deleteDialogName,
  deleteListItems,
  launchToast,
  nextVisibleIds,
  pollReplaces,
  sortedInstalls,
  visibleCount,
} from "./installs";

const d = desktopInstall;
const names = (list: { name: string }[]) => list.map((i) => i.name);

describe("sortedInstalls", () => {
  it.each([
    ["default first when nothing runs", [d("zed"), d("alpha"), d("default")], ["default", "alpha", "zed"]],
    [
      "running ones first, by name between them, before an idle default",
      [d("default"), d("work", { is_running: true }), d("beta"), d("alpha", { is_running: true })],
      ["alpha", "work", "default", "beta"],
    ],
    [
      "a running default sorts among the running by name",
      [d("zed", { is_running: true }), d("default", { is_running: true }), d("alpha")],
      ["default", "zed", "alpha"],
    ],
    ["no default", [d("b"), d("a")], ["a", "b"]],
  ])("%s", (_, list, order) => {
    expect(names(sortedInstalls(list))).toEqual(order);
  });

  it("leaves the listed order alone", () => {
    const list = [d("b"), d("a")];
    sortedInstalls(list);
    expect(names(list)).toEqual(["b", "a"]);
  });
});

describe("nextVisibleIds", () => {
  const listed = [d("default"), d("work"), d("home")];
  it.each([
    ["first load ticks every id", [], ["default", "profile:work", "profile:home"]],
    ["keeps the ids still listed", ["profile:work", "profile:gone"], ["profile:work"]],
    ["every id again when none is left", ["profile:gone"], ["default", "profile:work", "profile:home"]],
  ])("%s", (_, previous, next) => {
    expect([...nextVisibleIds(new Set(previous), listed)]).toEqual(next);
  });

  it("gives an empty set for an empty list", () => {
    expect(nextVisibleIds(new Set(["default"]), []).size).toBe(0);
  });
});

describe("pollReplaces", () => {
  const shown = [d("default", { is_running: true }), d("work")];
  it.each([
    ["same length and flags", [d("default", { is_running: true }), d("work")], false],
    ["a renamed install at equal flags waits for a full load", [d("default", { is_running: true }), d("job")], false],
    ["a running flag changed", [d("default", { is_running: true }), d("work", { is_running: true })], true],
    ["flags swapped between positions", [d("default"), d("work", { is_running: true })], true],
    ["one more install", [...shown, d("new")], true],
    ["one fewer", [shown[0]!], true],
    ["empty after empty", [], null],
  ])("%s", (_, polled, replaces) => {
    if (replaces === null) expect(pollReplaces([], polled)).toBe(false);
    else expect(pollReplaces(shown, polled)).toBe(replaces);
  });
});

describe("visibleCount", () => {
  const list = [d("default"), d("work"), d("home")];
  it.each([
    [["default", "profile:work", "profile:home"], "3/3"],
    [["default", "profile:home"], "2/3"],
    [[], "0/3"],
    // An id whose install left the list (by a poll) is not counted.
    [["default", "profile:gone"], "1/3"],
  ])("%j → %s", (ids, text) => {
    expect(visibleCount(list, new Set(ids))).toBe(text);
  });
});

describe("toast texts", () => {
  it.each([
    [launchToast(d("work"), "claude"), "Launching work…"],
    [launchToast(d("default"), "claude"), "Launching default…"],
    [launchToast(d("work"), "codex"), "Launching Codex work…"],
    [launchToast(d("default"), "codex"), "Launching Codex…"],
    [createdClaudeToast("work", d("WORK"), codeInstall("work")), "Created Claude profile: Desktop launcher (WORK) + Code alias claude-work."],
    [
      createdClaudeToast("my-work", d("My Work"), codeInstall("my-work", { alias_name: null })),
      "Created Claude profile: Desktop launcher (My Work) + Code alias claude-my-work.",
    ],
    [createdCodexToast(d("research")), "Created Codex profile: Codex launcher (research)."],
    [deletedToast(d("work"), "claude", false), "Deleted work."],
    [deletedToast(d("work"), "claude", true), "Deleted work — data erased."],
    [deletedToast(d("work"), "codex", false), "Deleted Codex work."],
    [deletedToast(d("work"), "codex", true), "Deleted Codex work — data erased."],
  ])("%s", (text, expected) => {
    expect(text).toBe(expected);
  });
});

describe("delete dialog", () => {
  it.each([
    ["profile", "claude", "work", ["Launcher app", "Code CLI alias claude-work", "Registry entry"]],
    ["profile", "codex", "work", ["Launcher app", "Registry entry"]],
    ["default", "claude", "Default ~/.claude", ["The real ~/Library Claude data dir — your primary login + all chats"]],
    ["default", "codex", "Default Codex", ["The real Codex data dir + ~/.codex agent home (login, sessions)"]],
  ] as const)("lists what a %s delete in %s removes", (kind, world, name, items) => {
    expect(deleteListItems(kind, world, name)).toEqual(items);
  });

  it.each([
    [d("work"), "claude", "work"],
    [d("work"), "codex", "work"],
    [d("default"), "claude", "Default ~/.claude"],
    [d("default"), "codex", "Default Codex"],
  ] as const)("names %j in %s as %s", (install, world, name) => {
    expect(deleteDialogName(install, world)).toBe(name);
  });
});
