// The one module that knows how the page reaches the native side: the bridge
// object that the desktop shell injects as `window.__TANDREL__`. Everything
// else (the command client, the updater hook, the toolbar) goes through here,
// so tests replace this module and nothing else.

/** An event as the shell delivers it to a listener. */
export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

type Args = Record<string, unknown>;

/** What the injected script defines. Rejections carry the bare error text. */
interface TandrelBridge {
  invoke(name: string, args?: Args): Promise<unknown>;
  shell(op: string, args?: Args): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent<unknown>) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __TANDREL__?: TandrelBridge;
  }
}

export const NOT_IN_SHELL = "Not running inside the Tandrel window";

function bridge(): TandrelBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__TANDREL__;
}

/** True inside the desktop shell; false in a plain browser preview. */
export function isDesktopShell(): boolean {
  return bridge() !== undefined;
}

/**
 * Calls a native command. Resolves with its JSON result; rejects with the
 * command's error text (a string), or with NOT_IN_SHELL outside the shell.
 */
export function invoke<T>(name: string, args?: Args): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(NOT_IN_SHELL);
  return (args === undefined ? b.invoke(name) : b.invoke(name, args)) as Promise<T>;
}

function shellOp<T>(op: string, args?: Args): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(NOT_IN_SHELL);
  return (args === undefined ? b.shell(op) : b.shell(op, args)) as Promise<T>;
}

/** Registers a listener for a native event; resolves to its remover. */
export function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
  const b = bridge();
  if (!b) return Promise.reject(NOT_IN_SHELL);
  return b.listen(event, handler as (event: ShellEvent<unknown>) => void);
}

// ---- Window ------------------------------------------------------------------

/** Starts moving the window with the pointer (called on a press in a drag region). */
export function startDragging(): Promise<void> {
  return shellOp("window:start_dragging");
}

// ---- Self-updater and process control -------------------------------------------

/** An update that the service offers, as the shell's updater reports it. */
export interface Update {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export const UPDATER_PROGRESS_EVENT = "tandrel://updater-progress";

/** Asks the update service; resolves with the update or null when there is none. */
export async function checkUpdate(): Promise<Update | null> {
  const found = await shellOp<Update | null>("updater:check");
  return found ?? null;
}

/**
 * Downloads and installs the pending update, reporting progress notices to
 * `onEvent` while it runs. Resolves once installed; rejects with the updater's
 * failure text.
 */
export async function downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void> {
  const unlisten = await listen<DownloadEvent>(UPDATER_PROGRESS_EVENT, (e) => onEvent(e.payload));
  try {
    await shellOp("updater:download_and_install");
  } finally {
    unlisten();
  }
}

/** Restarts the application (after an installed update). */
export function relaunch(): Promise<void> {
  return shellOp("process:restart");
}
