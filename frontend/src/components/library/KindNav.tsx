import type { LibraryKind } from "../../lib/types";
import { cn } from "../../lib/utils";
import { kindDef } from "./kinds";

export interface KindCount {
  synced: number;
  total: number;
}

export interface KindNavProps {
  value: LibraryKind;
  onChange: (kind: LibraryKind) => void;
  /** Badges of the kinds whose rows are loaded. */
  counts: Partial<Record<LibraryKind, KindCount>>;
  only: readonly LibraryKind[];
  heading?: string;
}

/** The list of content kinds in the left rail. */
export function KindNav({ value, onChange, counts, only, heading = "Content" }: KindNavProps) {
  return (
    <nav aria-label={heading} className="flex flex-col gap-1.5">
      <h2 className="text-[10px] font-medium uppercase tracking-[0.14em] text-muted-foreground">{heading}</h2>
      <ul className="flex flex-col gap-0.5">
        {only.map((kind) => {
          const def = kindDef(kind);
          const Icon = def.icon;
          const active = kind === value;
          const count = counts[kind];
          return (
            <li key={kind}>
              <button
                type="button"
                aria-current={active ? "page" : undefined}
                onClick={() => onChange(kind)}
                className={cn(
                  "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left transition-colors",
                  "focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring",
                  active ? "bg-primary/10" : "hover:bg-muted",
                )}
              >
                <Icon
                  className={cn("h-3.5 w-3.5 shrink-0", active ? "text-primary" : "text-muted-foreground")}
                  aria-hidden="true"
                />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className={cn("truncate text-[13px] leading-tight", active && "font-medium")}>{def.label}</span>
                  <span className="truncate text-[10px] leading-tight text-muted-foreground">{def.blurb}</span>
                </span>
                {count && (
                  <span
                    className={cn(
                      "shrink-0 font-mono text-[10px] tabular-nums",
                      active && count.synced > 0 ? "text-primary" : "text-muted-foreground",
                    )}
                  >
                    {count.synced}/{count.total}
                  </span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}
