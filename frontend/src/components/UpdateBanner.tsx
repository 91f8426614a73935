import { ArrowUp, Check, Download, LoaderCircle, X } from "lucide-react";
import type { ReactNode } from "react";
import type { UpdatePhase } from "../hooks/useUpdater";
import type { Update } from "../lib/shell";
import { cn } from "../lib/utils";
import { Button } from "./ui/button";

export interface UpdateBannerProps {
  update: Update | null;
  phase: UpdatePhase;
  pct: number;
  err: string | null;
  install: () => void;
  dismiss: () => void;
}

function Row({ tone, children }: { tone: "muted" | "success" | "error" | "primary"; children: ReactNode }) {
  return (
    <div
      role="status"
      className={cn(
        "flex min-h-11 w-full shrink-0 items-center gap-3 border-b px-4 py-2 text-sm",
        tone === "muted" && "border-border/50 bg-muted/70 text-muted-foreground",
        tone === "success" && "border-state-shared/30 bg-state-shared/10",
        tone === "error" && "border-destructive/30 bg-destructive/10 text-destructive",
        tone === "primary" && "border-primary/20 bg-primary/10",
      )}
    >
      {children}
    </div>
  );
}

function CloseButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <Button variant="ghost" size="icon" className="h-6 w-6 shrink-0" aria-label={label} onClick={onClick}>
      <X />
    </Button>
  );
}

function ProgressRow({ text, pct }: { text: string; pct: number }) {
  return (
    <Row tone="primary">
      <span className="whitespace-nowrap">{text}</span>
      <div
        className="hidden h-1.5 w-[160px] shrink-0 overflow-hidden rounded-full bg-primary/20 sm:block"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={pct}
      >
        <div className="h-full rounded-full bg-primary transition-[width]" style={{ width: `${pct}%` }} />
      </div>
      <span className="ml-auto w-10 text-right tabular-nums">{pct}%</span>
      <LoaderCircle className="h-4 w-4 shrink-0 animate-spin text-primary" />
    </Row>
  );
}

/** One row below the toolbar telling what the updater is doing. */
export function UpdateBanner({ update, phase, pct, err, install, dismiss }: UpdateBannerProps) {
  switch (phase) {
    case "hidden":
      return null;
    case "checking":
      return (
        <Row tone="muted">
          <LoaderCircle className="h-4 w-4 shrink-0 animate-spin" />
          <span className="min-w-0 flex-1 truncate">Checking for updates…</span>
        </Row>
      );
    case "uptodate":
      return (
        <Row tone="success">
          <Check className="h-4 w-4 shrink-0 text-state-shared" />
          <span className="min-w-0 flex-1 truncate">You're on the latest version.</span>
          <CloseButton label="Dismiss" onClick={dismiss} />
        </Row>
      );
    case "error":
      return (
        <Row tone="error">
          <span className="min-w-0 flex-1 truncate">Update failed — {err}</span>
          {update && (
            <Button variant="outline" size="sm" className="h-7 shrink-0 text-foreground" onClick={install}>
              Retry
            </Button>
          )}
          <CloseButton label="Dismiss" onClick={dismiss} />
        </Row>
      );
    case "available":
      if (!update) return null;
      return (
        <Row tone="primary">
          <ArrowUp className="h-4 w-4 shrink-0 text-primary" />
          <span className="min-w-0 flex-1 truncate">
            <strong className="font-semibold">Tandrel {update.version}</strong> is available
            <span className="text-muted-foreground"> · you're on {update.currentVersion}</span>
          </span>
          <Button size="sm" className="h-7 shrink-0" onClick={install}>
            <Download />
            Install &amp; restart
          </Button>
          <CloseButton label="Later" onClick={dismiss} />
        </Row>
      );
    case "downloading":
      if (!update) return null;
      return <ProgressRow text={`Downloading Tandrel ${update.version}…`} pct={pct} />;
    case "ready":
      if (!update) return null;
      return <ProgressRow text="Installing — restarting…" pct={pct} />;
  }
}
