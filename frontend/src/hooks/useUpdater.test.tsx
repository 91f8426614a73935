import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { checkUpdate, downloadAndInstall, isDesktopShell, relaunch, type DownloadEvent, type Update } from "../lib/shell";
import { deferred } from "../test/fixtures";
import { progressPercent, useUpdater } from "./useUpdater";

vi.mock("../lib/shell", () => ({
  isDesktopShell: vi.fn(),
  checkUpdate: vi.fn(),
  downloadAndInstall: vi.fn(),
  relaunch: vi.fn(),
}));

const UPDATE: Update = { version: "0.12.0", currentVersion: "0.11.0", date: null, body: "" };

/** A download the test drives notice by notice. */
function controlledDownload() {
  const done = deferred<void>();
  let notify: (e: DownloadEvent) => void = () => {};
  vi.mocked(downloadAndInstall).mockImplementation((onEvent) => {
    notify = onEvent;
    return done.promise;
  });
  return {
    send: (e: DownloadEvent) => act(() => notify(e)),
    finish: () => act(async () => done.resolve()),
    fail: (text: string) => act(async () => done.reject(text)),
  };
}

const flush = () => act(async () => {});
const advance = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

async function mountWith(silentCheck: Update | null | Error) {
  vi.mocked(checkUpdate).mockImplementationOnce(() =>
    silentCheck instanceof Error ? Promise.reject(silentCheck.message) : Promise.resolve(silentCheck),
  );
  const hook = renderHook(() => useUpdater());
  await flush();
  return hook;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(isDesktopShell).mockReturnValue(true);
  vi.mocked(relaunch).mockResolvedValue(undefined);
});

afterEach(() => {
  vi.useRealTimers();
});

describe("silent check at start", () => {
  it.each([
    ["an update", UPDATE, "available", UPDATE],
    ["nothing", null, "hidden", null],
    ["a failure", new Error("offline"), "hidden", null],
  ] as const)("finding %s shows %s", async (_name, found, phase, held) => {
    const { result } = await mountWith(found);
    expect(checkUpdate).toHaveBeenCalledTimes(1);
    expect(result.current.phase).toBe(phase);
    expect(result.current.update).toEqual(held);
    expect(result.current.err).toBeNull();
  });

  it("does nothing outside the desktop shell, and neither does a manual check", async () => {
    vi.mocked(isDesktopShell).mockReturnValue(false);
    const { result } = renderHook(() => useUpdater());
    await act(() => result.current.checkForUpdate());
    expect(checkUpdate).not.toHaveBeenCalled();
    expect(result.current.phase).toBe("hidden");
  });

  it("cannot overwrite a manual check that started before it answered", async () => {
    const silent = deferred<Update | null>();
    vi.mocked(checkUpdate).mockReturnValueOnce(silent.promise).mockResolvedValueOnce(UPDATE);
    const { result } = renderHook(() => useUpdater());
    await act(() => result.current.checkForUpdate());
    expect(result.current.phase).toBe("available");
    await act(async () => silent.resolve(null));
    expect(result.current.phase).toBe("available");
  });
});

describe("manual check", () => {
  it("shows checking, then up to date for 4000 ms", async () => {
    const { result } = await mountWith(null);
    const answer = deferred<Update | null>();
    vi.mocked(checkUpdate).mockReturnValueOnce(answer.promise);
    act(() => void result.current.checkForUpdate());
    expect(result.current.phase).toBe("checking");
    await act(async () => answer.resolve(null));
    expect(result.current.phase).toBe("uptodate");
    await advance(3999);
    expect(result.current.phase).toBe("uptodate");
    await advance(1);
    expect(result.current.phase).toBe("hidden");
  });

  it("a second check within the 4000 ms cancels the first timer", async () => {
    const { result } = await mountWith(null);
    vi.mocked(checkUpdate).mockResolvedValue(null);
    await act(() => result.current.checkForUpdate());
    await advance(3000);
    await act(() => result.current.checkForUpdate());
    await advance(1500); // the first timer would have fired by now
    expect(result.current.phase).toBe("uptodate");
    await advance(2500);
    expect(result.current.phase).toBe("hidden");
  });

  it("shows the failure for 6000 ms", async () => {
    const { result } = await mountWith(null);
    vi.mocked(checkUpdate).mockRejectedValueOnce("Could not fetch a valid release JSON from the remote");
    await act(() => result.current.checkForUpdate());
    expect(result.current.phase).toBe("error");
    expect(result.current.err).toBe("Could not fetch a valid release JSON from the remote");
    await advance(5999);
    expect(result.current.phase).toBe("error");
    await advance(1);
    expect(result.current.phase).toBe("hidden");
  });

  it("dismiss hides at once and keeps the update held", async () => {
    const { result } = await mountWith(UPDATE);
    act(() => result.current.dismiss());
    expect(result.current.phase).toBe("hidden");
    expect(result.current.update).toEqual(UPDATE);
  });
});

describe("install", () => {
  it("does nothing without a held update", async () => {
    const { result } = await mountWith(null);
    await act(() => result.current.install());
    expect(downloadAndInstall).not.toHaveBeenCalled();
    expect(result.current.phase).toBe("hidden");
  });

  it("counts progress against a known total, never 100 before the finish notice, then relaunches", async () => {
    const { result } = await mountWith(UPDATE);
    const download = controlledDownload();
    act(() => void result.current.install());
    expect(result.current.phase).toBe("downloading");
    expect(result.current.pct).toBe(0);

    const seen: number[] = [];
    download.send({ event: "Started", data: { contentLength: 1000 } });
    for (const chunk of [333, 333, 333, 1]) {
      download.send({ event: "Progress", data: { chunkLength: chunk } });
      seen.push(result.current.pct);
    }
    expect(seen).toEqual([33, 67, 99, 99]);
    download.send({ event: "Finished" });
    expect(result.current.pct).toBe(100);
    expect(relaunch).not.toHaveBeenCalled();

    await download.finish();
    expect(result.current.phase).toBe("ready");
    expect(relaunch).toHaveBeenCalledTimes(1);
  });

  it("stays at 0 % without a known total until the finish notice", async () => {
    const { result } = await mountWith(UPDATE);
    const download = controlledDownload();
    act(() => void result.current.install());
    download.send({ event: "Started", data: { contentLength: null } });
    download.send({ event: "Progress", data: { chunkLength: 5000 } });
    expect(result.current.pct).toBe(0);
    download.send({ event: "Finished" });
    expect(result.current.pct).toBe(100);
  });

  it.each([
    ["the download", "download", "Download request failed with status: 404 Not Found"],
    ["the relaunch", "relaunch", "Not allowed: process:restart"],
  ] as const)("a failure of %s stays on screen until dismissed", async (_name, where, text) => {
    const { result } = await mountWith(UPDATE);
    const download = controlledDownload();
    if (where === "relaunch") vi.mocked(relaunch).mockRejectedValueOnce(text);
    act(() => void result.current.install());
    if (where === "download") await download.fail(text);
    else await download.finish();
    expect(result.current.phase).toBe("error");
    expect(result.current.err).toBe(text);
    await advance(60_000);
    expect(result.current.phase).toBe("error");
  });

  it("retry after a failed manual check keeps the progress row past the error timer", async () => {
    const { result } = await mountWith(UPDATE);
    vi.mocked(checkUpdate).mockRejectedValueOnce("timed out");
    await act(() => result.current.checkForUpdate());
    expect(result.current.phase).toBe("error");
    expect(result.current.update).toEqual(UPDATE);

    controlledDownload();
    await advance(2000);
    act(() => void result.current.install());
    expect(result.current.err).toBeNull();
    await advance(10_000);
    expect(result.current.phase).toBe("downloading");
  });
});

describe("progressPercent", () => {
  it.each([
    [0, 100, 0],
    [1, 200, 1], // 0.5 rounds up
    [50, 100, 50],
    [995, 1000, 99],
    [1000, 1000, 99],
    [2000, 1000, 99],
  ])("%d of %d is %d %%", (received, total, pct) => {
    expect(progressPercent(received, total)).toBe(pct);
  });
});
