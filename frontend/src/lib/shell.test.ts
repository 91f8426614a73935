import { afterEach, describe, expect, it, vi } from "vitest";
import {
  checkUpdate,
  downloadAndInstall,
  invoke,
  isDesktopShell,
  listen,
  NOT_IN_SHELL,
  relaunch,
  startDragging,
  UPDATER_PROGRESS_EVENT,
  type DownloadEvent,
  type ShellEvent,
} from "./shell";

type Handler = (event: ShellEvent<unknown>) => void;

function installBridge() {
  const handlers = new Map<string, Handler>();
  const unlisten = vi.fn((event: string) => handlers.delete(event));
  const bridge = {
    invoke: vi.fn((_name: string, _args?: Record<string, unknown>) => Promise.resolve<unknown>({ ok: 1 })),
    shell: vi.fn((_op: string, _args?: Record<string, unknown>) => Promise.resolve<unknown>(null)),
    listen: vi.fn((event: string, handler: Handler) => {
      handlers.set(event, handler);
      return Promise.resolve(() => unlisten(event));
    }),
  };
  window.__TANDREL__ = bridge;
  const emit = (event: string, payload: unknown) => handlers.get(event)?.({ event, id: 1, payload });
  return { bridge, emit, unlisten, handlers };
}

afterEach(() => {
  delete window.__TANDREL__;
});

describe("outside the desktop shell", () => {
  it("is detected and every call rejects with a text", async () => {
    expect(isDesktopShell()).toBe(false);
    await expect(invoke("list_backups")).rejects.toBe(NOT_IN_SHELL);
    await expect(listen("tandrel://backup", () => {})).rejects.toBe(NOT_IN_SHELL);
    await expect(checkUpdate()).rejects.toBe(NOT_IN_SHELL);
    await expect(relaunch()).rejects.toBe(NOT_IN_SHELL);
    await expect(startDragging()).rejects.toBe(NOT_IN_SHELL);
  });
});

describe("inside the desktop shell", () => {
  it("passes commands and their rejections through untouched", async () => {
    const { bridge } = installBridge();
    expect(isDesktopShell()).toBe(true);

    await expect(invoke("list_backups")).resolves.toEqual({ ok: 1 });
    expect(bridge.invoke).toHaveBeenLastCalledWith("list_backups");

    await invoke("restore_backup", { id: "x" });
    expect(bridge.invoke).toHaveBeenLastCalledWith("restore_backup", { id: "x" });

    bridge.invoke.mockReturnValueOnce(Promise.reject("Read manifest: No such file or directory (os error 2)"));
    await expect(invoke("restore_backup", { id: "y" })).rejects.toBe(
      "Read manifest: No such file or directory (os error 2)",
    );
  });

  it.each([
    ["startDragging", startDragging, "window:start_dragging"],
    ["relaunch", relaunch, "process:restart"],
    ["checkUpdate", checkUpdate, "updater:check"],
  ] as const)("%s asks for the shell operation %s", async (_name, fn, op) => {
    const { bridge } = installBridge();
    await fn();
    expect(bridge.shell).toHaveBeenCalledWith(op);
  });

  it("checkUpdate gives null or the update", async () => {
    const { bridge } = installBridge();
    await expect(checkUpdate()).resolves.toBeNull();
    const update = { version: "0.12.0", currentVersion: "0.11.0", date: null, body: "" };
    bridge.shell.mockReturnValueOnce(Promise.resolve(update));
    await expect(checkUpdate()).resolves.toEqual(update);
  });

  it("downloadAndInstall reports progress while it runs and stops listening after", async () => {
    const { bridge, emit, unlisten } = installBridge();
    const seen: DownloadEvent[] = [];
    let finish!: () => void;
    bridge.shell.mockImplementationOnce(() => new Promise((resolve) => (finish = () => resolve(null))));

    const done = downloadAndInstall((e) => seen.push(e));
    await vi.waitFor(() => expect(bridge.shell).toHaveBeenCalledWith("updater:download_and_install"));
    expect(bridge.listen).toHaveBeenCalledWith(UPDATER_PROGRESS_EVENT, expect.any(Function));

    emit(UPDATER_PROGRESS_EVENT, { event: "Started", data: { contentLength: 10 } });
    emit(UPDATER_PROGRESS_EVENT, { event: "Progress", data: { chunkLength: 4 } });
    emit(UPDATER_PROGRESS_EVENT, { event: "Finished" });
    finish();
    await done;

    expect(seen.map((e) => e.event)).toEqual(["Started", "Progress", "Finished"]);
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it("downloadAndInstall stops listening when the install fails", async () => {
    const { bridge, unlisten } = installBridge();
    bridge.shell.mockReturnValueOnce(Promise.reject("signature verification failed"));
    await expect(downloadAndInstall(() => {})).rejects.toBe("signature verification failed");
    expect(unlisten).toHaveBeenCalledTimes(1);
  });
});
