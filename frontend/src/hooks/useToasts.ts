import { useSyncExternalStore } from "react";

export type ToastKind = "info" | "success" | "error";

export interface Toast {
  id: number;
  kind: ToastKind;
  message: string;
}

const LIFETIME_MS: Readonly<Record<ToastKind, number>> = { info: 3500, success: 3500, error: 6000 };

// One list for the whole document, kept outside React: the library page is
// remounted on refresh and after a restore, and a toast raised just before
// that (the restore's own) must stay on screen.
let nextId = 1;
let toasts: readonly Toast[] = [];
const listeners = new Set<() => void>();

function publish(next: readonly Toast[]): void {
  toasts = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function snapshot(): readonly Toast[] {
  return toasts;
}

/** Appends a toast; it leaves by itself after 3.5 s, or 6 s for an error. */
export function pushToast(message: string, kind: ToastKind = "info"): number {
  const id = nextId++;
  publish([...toasts, { id, kind, message }]);
  setTimeout(() => dismissToast(id), LIFETIME_MS[kind]);
  return id;
}

/** Removes a toast at once; a toast already gone is ignored. */
export function dismissToast(id: number): void {
  if (toasts.some((t) => t.id === id)) publish(toasts.filter((t) => t.id !== id));
}

export function useToasts() {
  const list = useSyncExternalStore(subscribe, snapshot, snapshot);
  return { toasts: list, push: pushToast, dismiss: dismissToast };
}
