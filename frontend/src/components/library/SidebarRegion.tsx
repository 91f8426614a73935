import { Plus, X } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "../../lib/utils";
import { Button } from "../ui/button";

export interface SidebarRegionProps {
  label: string;
  accent: "claude" | "codex";
  caption: string;
  count: string | number;
  adding: boolean;
  onAddToggle: () => void;
  /** The add field, above the rows while open. */
  addField?: ReactNode;
  /** Accessible name of the row list. */
  listLabel: string;
  children: ReactNode;
}

/** One profile side bar: header with count and "+", a rule, the caption and the rows. */
export function SidebarRegion({
  label,
  accent,
  caption,
  count,
  adding,
  onAddToggle,
  addField,
  listLabel,
  children,
}: SidebarRegionProps) {
  return (
    <section className="flex flex-col gap-1.5">
      <div className="flex h-5 items-center gap-2">
        <span
          aria-hidden="true"
          className={cn("h-2 w-2 shrink-0 rounded-full", accent === "claude" ? "bg-primary" : "bg-[#4366F2]")}
        />
        <span className="text-[10px] font-medium uppercase tracking-[0.14em] text-muted-foreground">{label}</span>
        <span className="font-mono text-[10px] tabular-nums text-muted-foreground">{count}</span>
        <Button
          variant="ghost"
          size="icon"
          className="ml-auto h-5 w-5 rounded-sm [&_svg]:size-3.5"
          aria-label={`Add ${label} profile`}
          aria-expanded={adding}
          onClick={onAddToggle}
        >
          {adding ? <X /> : <Plus />}
        </Button>
      </div>
      <div className="h-px bg-border/70" />
      <p className="text-[10px] leading-snug text-muted-foreground">{caption}</p>
      {adding && addField}
      <ul role="list" aria-label={listLabel} className="flex flex-col gap-0.5">
        {children}
      </ul>
    </section>
  );
}
