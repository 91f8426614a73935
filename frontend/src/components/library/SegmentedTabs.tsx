import { MessageSquare, Share2 } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "../../lib/utils";
import { ClaudeMark, CodexMark } from "../ui/marks";
import type { WorkTab } from "./kinds";

const TABS: ReadonlyArray<{ value: WorkTab; label: string; mark: ReactNode }> = [
  { value: "claude", label: "Claude", mark: <ClaudeMark className="h-3 w-3" /> },
  { value: "codex", label: "Codex", mark: <CodexMark className="h-3 w-3" /> },
  { value: "sessions", label: "Sessions", mark: <MessageSquare className="h-3 w-3 shrink-0" aria-hidden="true" /> },
  { value: "share", label: "Share", mark: <Share2 className="h-3 w-3 shrink-0" aria-hidden="true" /> },
];

/** The page's four top-level tabs as equal segments; the active one is raised. */
export function SegmentedTabs({ value, onChange }: { value: WorkTab; onChange: (tab: WorkTab) => void }) {
  return (
    <div role="tablist" aria-label="Library" className="grid grid-cols-4 gap-0.5 rounded-lg bg-muted/80 p-0.5">
      {TABS.map((tab) => {
        const active = tab.value === value;
        return (
          <button
            key={tab.value}
            type="button"
            role="tab"
            aria-selected={active}
            onClick={() => onChange(tab.value)}
            className={cn(
              "flex h-10 min-w-0 flex-col items-center justify-center gap-1 rounded-md px-0 text-[10px] leading-none",
              "transition-colors",
              "focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring",
              active
                ? "bg-background font-medium text-foreground shadow-sm"
                : "text-muted-foreground hover:text-foreground",
            )}
          >
            {tab.mark}
            <span className="max-w-full truncate">{tab.label}</span>
          </button>
        );
      })}
    </div>
  );
}
