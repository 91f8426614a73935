import { useToasts, type ToastKind } from "../hooks/useToasts";
import { cn } from "../lib/utils";

const TONES: Readonly<Record<ToastKind, string>> = {
  error: "bg-destructive text-destructive-foreground",
  success: "bg-primary text-primary-foreground",
  info: "bg-muted text-foreground",
};

/** The document's toasts, one full-width line each; a click dismisses one. */
export function ToastList({ className }: { className?: string }) {
  const { toasts, dismiss } = useToasts();
  if (toasts.length === 0) return null;
  return (
    <div className={cn("flex flex-col gap-1", className)} aria-live="polite">
      {toasts.map((toast) => (
        <button
          key={toast.id}
          type="button"
          onClick={() => dismiss(toast.id)}
          className={cn("w-full rounded-md px-3 py-1.5 text-left text-xs shadow-sm", TONES[toast.kind])}
        >
          {toast.message}
        </button>
      ))}
    </div>
  );
}
