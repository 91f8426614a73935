// Dev-only entry: the real App over a fake bridge with sample data.
import { createRoot } from "react-dom/client";
import App from "../src/App";
import { applyTheme } from "../src/hooks/useTheme";
import "../src/index.css";
import type { DesktopInstall } from "../src/lib/types";
import { makeSample } from "./sample";

const params = new URLSearchParams(location.search);
const sample = makeSample(params);
const later = <T,>(value: T, ms = 250) => new Promise<T>((resolve) => setTimeout(() => resolve(value), ms));
const refuse = (text: string, ms = 250) => new Promise<never>((_, reject) => setTimeout(() => reject(text), ms));
const title = (name: string) => name.charAt(0).toUpperCase() + name.slice(1);

function find(list: DesktopInstall[], id: unknown) {
  return list.find((i) => i.id === id);
}

async function invoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const id = args.installId;
  switch (name) {
    case "list_desktop_installs":
      return later(sample.desktop.map((i) => ({ ...i })), 120);
    case "list_codex_installs":
      return later(sample.codex.map((i) => ({ ...i })), 120);
    case "list_code_installs":
      return later(sample.code, 120);
    case "get_profile_stats": {
      const stats = sample.stats.get(String(id));
      return stats ? later(stats, 600) : refuse(`Profile ${String(id)} not found`, 600);
    }
    case "create_desktop_profile": {
      const n = String(args.name);
      if (find(sample.desktop, `profile:${n}`)) return refuse(`A profile named "${n}" already exists`);
      const install: DesktopInstall = {
        id: `profile:${n}`,
        name: n,
        kind: "profile",
        data_dir: `/Users/sam/Library/Application Support/Claude-${title(n)}`,
        app_path: "/Applications/Claude.app",
        launcher_path: `/Users/sam/Applications/Claude ${title(n)}.app`,
        managed: true,
        is_running: false,
      };
      sample.desktop.push(install);
      return later(install, 700);
    }
    case "create_code_profile":
      return later({ id: `profile:${String(args.name)}`, name: args.name, kind: "profile", config_dir: "", alias_name: `claude-${String(args.name)}`, managed: true });
    case "create_codex_profile": {
      const n = String(args.name);
      if (find(sample.codex, `profile:${n}`)) return refuse(`A Codex profile named "${n}" already exists`);
      const install = { ...sample.codex[0]!, id: `profile:${n}`, name: n, kind: "profile", is_running: false };
      sample.codex.push(install);
      return later(install, 700);
    }
    case "launch_desktop_install":
    case "launch_codex_install": {
      const list = name === "launch_codex_install" ? sample.codex : sample.desktop;
      const install = find(list, id);
      if (!install) return refuse(`Profile ${String(id)} not found`);
      setTimeout(() => (install.is_running = true), 1500);
      return later(null);
    }
    case "delete_desktop_profile":
    case "delete_codex_profile": {
      const codex = name === "delete_codex_profile";
      const list = codex ? sample.codex : sample.desktop;
      const install = find(list, id);
      if (!install) return refuse(`Profile ${String(id)} not found`);
      if (install.is_running) return refuse(`Quit ${codex ? "Codex " : ""}${title(install.name)} before deleting it`, 900);
      list.splice(list.indexOf(install), 1);
      return later(null, 900);
    }
    default:
      return refuse(`Command ${name} not found`, 0);
  }
}

window.__TANDREL__ = {
  invoke,
  shell: (op: string) => Promise.resolve(op === "updater:check" ? null : undefined),
  listen: () => Promise.resolve(() => {}),
};

const theme = params.get("theme");
if (theme === "dark" || theme === "light") localStorage.setItem("tdl.theme", theme);
applyTheme(theme === "dark" ? "dark" : "light");
// Headless screenshots catch transitions half way; "still" switches them off.
if (params.has("still")) {
  const style = document.createElement("style");
  style.textContent = "*, *::before, *::after { transition: none !important; animation: none !important; }";
  document.head.append(style);
}
createRoot(document.getElementById("root")!).render(<App />);

// Scripted steps, so states behind clicks can be screenshotted.
function target(name: string): HTMLElement | undefined {
  const all = document.querySelectorAll<HTMLElement>("button, [role=tab], label, input");
  return [...all].find(
    (el) =>
      el.getAttribute("aria-label") === name ||
      el.getAttribute("title") === name ||
      el.textContent?.trim() === name,
  );
}

const steps = (params.get("do") ?? "").split("|").filter(Boolean);
let at = 0;
function runNext() {
  const step = steps[at++];
  if (!step) return;
  const [verb, ...rest] = step.split(":");
  const arg = rest.join(":");
  const el = document.activeElement as HTMLInputElement | null;
  if (verb === "click") target(arg)?.click();
  if (verb === "focus") target(arg)?.focus();
  if (verb === "type" && el) {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(el, arg);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }
  if (verb === "key" && el) el.dispatchEvent(new KeyboardEvent("keydown", { key: arg, bubbles: true }));
  setTimeout(runNext, verb === "wait" ? Number(arg) : 400);
}
setTimeout(runNext, 600);
