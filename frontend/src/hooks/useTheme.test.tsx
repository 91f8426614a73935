import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { applyTheme, nextTheme, readStoredTheme, THEME_STORAGE_KEY, useTheme, type Theme } from "./useTheme";

// A controllable "(prefers-color-scheme: dark)".
function fakeSystemAppearance(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  };
  vi.stubGlobal("matchMedia", vi.fn(() => query));
  return {
    set(nowDark: boolean) {
      dark = nowDark;
      listeners.forEach((l) => l());
    },
    listenerCount: () => listeners.size,
  };
}

const rootIsDark = () => document.documentElement.classList.contains("dark");

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("theme rules", () => {
  it.each([
    ["light", "dark"],
    ["dark", "system"],
    ["system", "light"],
  ] as const)("after %s comes %s", (from, to) => {
    expect(nextTheme(from)).toBe(to);
  });

  it.each([
    [null, "system"],
    ["", "system"],
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["Dark", "system"],
  ] as const)("stored %j reads as %s", (stored, theme) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readStoredTheme()).toBe(theme);
  });

  it.each([
    ["light", false, false],
    ["light", true, false],
    ["dark", false, true],
    ["dark", true, true],
    ["system", false, false],
    ["system", true, true],
  ] as const)("%s with a dark system %s gives dark %s", (theme: Theme, systemDark, dark) => {
    fakeSystemAppearance(systemDark);
    applyTheme(theme);
    expect(rootIsDark()).toBe(dark);
  });
});

describe("useTheme", () => {
  it("starts at system with nothing stored and follows the system live", () => {
    const system = fakeSystemAppearance(false);
    const { result } = renderHook(() => useTheme());
    expect(result.current.theme).toBe("system");
    expect(rootIsDark()).toBe(false);

    act(() => system.set(true));
    expect(rootIsDark()).toBe(true);
    act(() => system.set(false));
    expect(rootIsDark()).toBe(false);
  });

  it("cycles from light through dark and system back to light, storing each step", () => {
    const system = fakeSystemAppearance(true);
    localStorage.setItem(THEME_STORAGE_KEY, "light");
    const { result } = renderHook(() => useTheme());

    const seen: [Theme, string | null, boolean][] = [];
    for (let i = 0; i < 3; i++) {
      act(() => result.current.toggle());
      seen.push([result.current.theme, localStorage.getItem(THEME_STORAGE_KEY), rootIsDark()]);
    }
    expect(seen).toEqual([
      ["dark", "dark", true],
      ["system", "system", true],
      ["light", "light", false],
    ]);
    // Away from "system" the system's changes no longer matter.
    expect(system.listenerCount()).toBe(0);
    act(() => system.set(true));
    expect(rootIsDark()).toBe(false);
  });

  it("keeps the chosen theme across a reload", () => {
    fakeSystemAppearance(false);
    const first = renderHook(() => useTheme());
    act(() => first.result.current.setTheme("dark"));
    first.unmount();

    const second = renderHook(() => useTheme());
    expect(second.result.current.theme).toBe("dark");
    expect(rootIsDark()).toBe(true);
  });
});
