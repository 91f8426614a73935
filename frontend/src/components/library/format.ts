// Formatters and the two small readings of a profile's figures that the
// profile detail shows. Pure: the clock and the locale come in as arguments
// where a test needs to fix them.

const KIB = 1024;
const MIB = KIB * 1024;
const GIB = MIB * 1024;

/** "—" for none; else B, KB and MB with one decimal, GB with two. */
export function formatBytes(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined) return "—";
  if (bytes < KIB) return `${Math.trunc(bytes)} B`;
  if (bytes < MIB) return `${(bytes / KIB).toFixed(1)} KB`;
  if (bytes < GIB) return `${(bytes / MIB).toFixed(1)} MB`;
  return `${(bytes / GIB).toFixed(2)} GB`;
}

/** Digits grouped by the user's locale (or the one given). */
export function formatNumber(n: number, locale?: string): string {
  return new Intl.NumberFormat(locale).format(n);
}

/** The age of a time as "{}s ago" … "{}mo ago" (30-day months); "—" for none or 0. */
export function formatRelativeTime(ms: number | null | undefined, now: number = Date.now()): string {
  if (!ms) return "—";
  const s = Math.floor(Math.max(0, now - ms) / 1000);
  if (s < 60) return `${s}s ago`;
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  if (s < 86400) return `${Math.floor(s / 3600)}h ago`;
  if (s < 30 * 86400) return `${Math.floor(s / 86400)}d ago`;
  return `${Math.floor(s / (30 * 86400))}mo ago`;
}

/** The local date, e.g. "Mar 4, 2025" in English; "—" for none or 0. */
export function formatDate(ms: number | null | undefined, locale?: string): string {
  if (!ms) return "—";
  return new Date(ms).toLocaleDateString(locale, { year: "numeric", month: "short", day: "numeric" });
}

// macOS keeps homes under /Users; the Linux build of the window under /home.
const HOME_PREFIX = /^\/(?:Users|home)\/[^/]+/;

/** A path with its leading home folder ("/Users/<name>") written as "~". */
export function tildify(path: string): string {
  return path.replace(HOME_PREFIX, "~");
}

/** The local date as YYYY-MM-DD, the form the token counter stamps its day with. */
export function todayISO(now: Date = new Date()): string {
  const y = String(now.getFullYear()).padStart(4, "0");
  const m = String(now.getMonth() + 1).padStart(2, "0");
  const d = String(now.getDate()).padStart(2, "0");
  return `${y}-${m}-${d}`;
}

export type PlanTone = "high" | "muted";

export interface PlanBadge {
  label: string;
  tone: PlanTone;
}

/** How heavy today looks from its token count. */
export function planInference(tokensToday: number): PlanBadge {
  if (tokensToday >= 1_000_000) return { label: "Heavy day", tone: "high" };
  if (tokensToday >= 250_000) return { label: "Active", tone: "high" };
  if (tokensToday >= 50_000) return { label: "Moderate", tone: "muted" };
  if (tokensToday > 0) return { label: "Light", tone: "muted" };
  return { label: "Idle", tone: "muted" };
}

export interface PaceLine {
  text: string;
  trend: "up" | "down";
}

/** Today's code sessions against the 7-day baseline; none without a baseline. */
export function paceVsBaseline(today: number, baseline: number): PaceLine | null {
  if (!(baseline > 0)) return null;
  const b = baseline.toFixed(1);
  if (today === 0) return { text: `Below pace — baseline ${b}/d`, trend: "down" };
  const p = Math.round((today / baseline - 1) * 100);
  if (Math.abs(p) < 8) return { text: `On pace — baseline ${b}/d`, trend: "up" };
  if (p >= 8) return { text: `${p}% above 7d baseline (${b}/d)`, trend: "up" };
  return { text: `${Math.abs(p)}% below 7d baseline (${b}/d)`, trend: "down" };
}

/** "{n} code session" with an "s" unless n is 1. */
export function codeSessions(n: number): string {
  return `${n} code session${n === 1 ? "" : "s"}`;
}
