import { useCallback, useEffect, useState } from "react";

export type Theme = "light" | "dark" | "system";

export const THEME_STORAGE_KEY = "tdl.theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";

const NEXT: Readonly<Record<Theme, Theme>> = { light: "dark", dark: "system", system: "light" };

/** light → dark → system → light. */
export function nextTheme(theme: Theme): Theme {
  return NEXT[theme];
}

/** The stored theme; nothing stored (or anything unreadable) means "system". */
export function readStoredTheme(): Theme {
  let stored: string | null = null;
  try {
    stored = window.localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    // Storage can be unavailable (private mode, sandboxing): fall back.
  }
  return stored === "light" || stored === "dark" || stored === "system" ? stored : "system";
}

function systemIsDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

/** Puts the class "dark" on the root element when the theme resolves to dark. */
export function applyTheme(theme: Theme): void {
  const dark = theme === "dark" || (theme === "system" && systemIsDark());
  document.documentElement.classList.toggle("dark", dark);
}

export function useTheme() {
  const [theme, setThemeState] = useState<Theme>(readStoredTheme);

  useEffect(() => {
    applyTheme(theme);
    if (theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const follow = () => applyTheme("system");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  const setTheme = useCallback((next: Theme) => {
    try {
      window.localStorage.setItem(THEME_STORAGE_KEY, next);
    } catch {
      // Not stored this time; the theme still applies for this session.
    }
    setThemeState(next);
  }, []);

  const toggle = useCallback(() => setTheme(nextTheme(theme)), [setTheme, theme]);

  return { theme, setTheme, toggle };
}
