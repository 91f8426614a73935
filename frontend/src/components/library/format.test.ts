import { describe, expect, it } from "vitest";
import {
  codeSessions,
  formatBytes,
  formatDate,
  formatNumber,
  formatRelativeTime,
  paceVsBaseline,
  planInference,
  tildify,
  todayISO,
} from "./format";

describe("formatBytes", () => {
  it.each([
    [null, "—"],
    [undefined, "—"],
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [412090368, "393.0 MB"],
    [1073741824, "1.00 GB"],
    [2684354560, "2.50 GB"],
  ])("%j → %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("formatNumber", () => {
  it.each([
    [1284311, "en-US", "1,284,311"],
    [1284311, "de-DE", "1.284.311"],
    [999, "en-US", "999"],
  ])("%d in %s → %s", (n, locale, text) => {
    expect(formatNumber(n, locale)).toBe(text);
  });
});

describe("formatRelativeTime", () => {
  const now = 1_700_000_000_000;
  it.each([
    [null, "—"],
    [0, "—"],
    [now, "0s ago"],
    [now + 5000, "0s ago"], // a time in the future counts as now
    [now - 59_999, "59s ago"],
    [now - 60_000, "1m ago"],
    [now - 3_599_999, "59m ago"],
    [now - 3_600_000, "1h ago"],
    [now - 86_399_999, "23h ago"],
    [now - 86_400_000, "1d ago"],
    [now - 29 * 86_400_000, "29d ago"],
    [now - 30 * 86_400_000, "1mo ago"],
    [now - 400 * 86_400_000, "13mo ago"],
  ])("%j → %s", (ms, text) => {
    expect(formatRelativeTime(ms, now)).toBe(text);
  });
});

describe("formatDate", () => {
  it.each([
    [null, "—"],
    [0, "—"],
    [new Date(2025, 2, 4, 15, 30).getTime(), "Mar 4, 2025"],
  ])("%j → %s", (ms, text) => {
    expect(formatDate(ms, "en-US")).toBe(text);
  });
});

describe("tildify", () => {
  it.each([
    ["/Users/sam/Library/Application Support/Claude", "~/Library/Application Support/Claude"],
    ["/Users/sam", "~"],
    ["/home/sam/.codex", "~/.codex"],
    ["/Users/", "/Users/"],
    ["/opt/Users/sam/x", "/opt/Users/sam/x"],
    ["/Volumes/Users/sam", "/Volumes/Users/sam"],
  ])("%s → %s", (path, text) => {
    expect(tildify(path)).toBe(text);
  });
});

describe("todayISO", () => {
  it.each([
    [new Date(2025, 0, 5, 0, 0, 1), "2025-01-05"],
    [new Date(2025, 11, 31, 23, 59, 59), "2025-12-31"],
  ])("%s → %s", (date, text) => {
    expect(todayISO(date)).toBe(text);
  });
});

describe("planInference", () => {
  it.each([
    [0, "Idle", "muted"],
    [1, "Light", "muted"],
    [49_999, "Light", "muted"],
    [50_000, "Moderate", "muted"],
    [249_999, "Moderate", "muted"],
    [250_000, "Active", "high"],
    [999_999, "Active", "high"],
    [1_000_000, "Heavy day", "high"],
  ])("%d tokens → %s (%s)", (tokens, label, tone) => {
    expect(planInference(tokens)).toEqual({ label, tone });
  });
});

describe("paceVsBaseline", () => {
  it.each([
    [3, 0, null],
    [0, 0, null],
    [0, 2, { text: "Below pace — baseline 2.0/d", trend: "down" }],
    [2, 2, { text: "On pace — baseline 2.0/d", trend: "up" }],
    [3, 2, { text: "50% above 7d baseline (2.0/d)", trend: "up" }],
    [1, 2, { text: "50% below 7d baseline (2.0/d)", trend: "down" }],
    // 7.69 % rounds to 8: above; -7.69 % rounds to -8: below.
    [14, 13, { text: "8% above 7d baseline (13.0/d)", trend: "up" }],
    [12, 13, { text: "8% below 7d baseline (13.0/d)", trend: "down" }],
    // 7.1 % stays on pace.
    [15, 14, { text: "On pace — baseline 14.0/d", trend: "up" }],
    // A baseline of whole sevenths is written with one decimal.
    [6, 4.285714, { text: "40% above 7d baseline (4.3/d)", trend: "up" }],
  ])("today %d, baseline %d → %j", (today, baseline, line) => {
    expect(paceVsBaseline(today, baseline)).toEqual(line);
  });
});

describe("codeSessions", () => {
  it.each([
    [0, "0 code sessions"],
    [1, "1 code session"],
    [6, "6 code sessions"],
  ])("%d → %s", (n, text) => {
    expect(codeSessions(n)).toBe(text);
  });
});
