import { LoaderCircle, Trash2 } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import type { World } from "../../lib/types";
import { cn, errorText } from "../../lib/utils";
import { Button } from "../ui/button";
import { Checkbox } from "../ui/checkbox";
import { deleteListItems } from "./installs";

export interface DeleteProfileButtonProps {
  name: string;
  kind: string;
  isRunning: boolean;
  world: World;
  busy: boolean;
  /** Resolves once the delete is done; rejects with the text to show. */
  onDelete: (deleteData: boolean) => Promise<void>;
}

/** The delete trigger at the foot of the profile detail, and its confirmation popover. */
export function DeleteProfileButton({ name, kind, isRunning, world, busy, onDelete }: DeleteProfileButtonProps) {
  const [open, setOpen] = useState(false);
  const [eraseData, setEraseData] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const dialogId = useId();
  const isDefaultInstall = kind === "default";
  const program = world === "codex" ? "Codex" : "Claude";

  // A press anywhere outside the trigger and the popover closes it afresh.
  useEffect(() => {
    if (!open) return;
    const onPress = (e: MouseEvent) => {
      if (e.target instanceof Node && root.current?.contains(e.target)) return;
      setOpen(false);
      setFailure(null);
      setEraseData(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  function cancel() {
    setOpen(false);
    setFailure(null);
    setEraseData(false);
  }

  async function confirm() {
    setFailure(null);
    setDeleting(true);
    try {
      await onDelete(eraseData);
      setOpen(false);
      setEraseData(false);
    } catch (reason) {
      setFailure(errorText(reason));
    } finally {
      setDeleting(false);
    }
  }

  const optInLabel = isDefaultInstall ? (
    <>
      I understand this erases the <span className="font-medium">real</span> {program} install — its login and all
      data.
    </>
  ) : world === "codex" ? (
    "Also delete login (data dir)"
  ) : (
    "Also delete login + chats (data dir)"
  );

  return (
    <div ref={root} className="relative">
      {open && (
        <div
          id={dialogId}
          role="dialog"
          aria-label={`Delete ${name}`}
          className={cn(
            "absolute bottom-full right-0 z-30 mb-2 flex w-64 flex-col gap-2.5 rounded-lg border bg-background p-3",
            "text-xs shadow-lg",
          )}
        >
          <p className="leading-snug">
            Delete “<span className="font-medium">{name}</span>”? This can’t be undone.
          </p>
          <ul className="flex list-disc flex-col gap-0.5 pl-4 text-[11px] text-muted-foreground">
            {deleteListItems(kind, world, name).map((item) => (
              <li key={item}>{item}</li>
            ))}
          </ul>
          <label
            className={cn(
              "flex cursor-pointer items-start gap-2 text-[11px] leading-snug",
              isDefaultInstall && "rounded-md border border-destructive/30 bg-destructive/10 p-2 text-destructive",
            )}
          >
            <Checkbox
              className={cn("mt-px", isDefaultInstall && "border-destructive data-[state=checked]:bg-destructive")}
              checked={eraseData}
              disabled={deleting}
              onCheckedChange={(checked) => setEraseData(checked === true)}
            />
            <span>{optInLabel}</span>
          </label>
          {/* On a line of its own: the core's texts carry paths and are long. */}
          {failure && (
            <p role="alert" className="break-words font-mono text-[10px] leading-snug text-destructive">
              {failure}
            </p>
          )}
          <div className="flex items-end gap-2">
            <div className="ml-auto flex shrink-0 gap-1.5">
              <Button variant="ghost" size="sm" className="h-7 px-2" disabled={deleting} onClick={cancel}>
                Cancel
              </Button>
              <Button
                variant="destructive"
                size="sm"
                className="h-7 gap-1.5 px-2"
                disabled={deleting || (isDefaultInstall && !eraseData)}
                onClick={confirm}
              >
                {deleting && <LoaderCircle className="animate-spin" />}
                {eraseData ? "Delete + erase data" : "Delete launcher"}
              </Button>
            </div>
          </div>
        </div>
      )}
      <button
        type="button"
        title={isRunning ? `Quit ${name} before deleting` : `Delete ${name}`}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-controls={open ? dialogId : undefined}
        disabled={isRunning || busy}
        onClick={() => setOpen((o) => !o)}
        className={cn(
          "flex h-8 w-full items-center gap-2 rounded-md px-2 text-left text-xs text-destructive transition-colors",
          "hover:bg-destructive/10 focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring",
          "disabled:pointer-events-none disabled:opacity-50",
        )}
      >
        <Trash2 className="h-3.5 w-3.5 shrink-0" />
        {isRunning ? "Quit to delete" : "Delete profile…"}
      </button>
    </div>
  );
}
