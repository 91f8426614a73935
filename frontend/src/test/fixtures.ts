// Records as the core sends them, and helpers, for the views' tests.
import { act, renderHook } from "@testing-library/react";
import { vi } from "vitest";
import { useToasts } from "../hooks/useToasts";

export { codeInstall, desktopInstall, profileStats } from "./records";

/** A promise with its settle functions, for answers that arrive when a test says so. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** The toast store is one per document; empty it between tests. */
export function clearToasts(): void {
  const { result, unmount } = renderHook(() => useToasts());
  act(() => result.current.toasts.forEach((t) => result.current.dismiss(t.id)));
  unmount();
}

/** Lets every settled promise run its handlers. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

export const flushTimers = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
