import type { ReactNode } from "react";
import { cn } from "../../lib/utils";

export type UsageTone = "default" | "warn" | "high";

export interface UsageBarProps {
  title: string;
  meta?: ReactNode;
  value: number;
  scale: number;
  label: string;
  trailing?: ReactNode;
  pace?: ReactNode;
  tone?: UsageTone;
}

/** The filled share of a bar: value over scale, capped at 1; 0 without a scale. */
export function usageFraction(value: number, scale: number): number {
  return scale > 0 ? Math.min(1, value / scale) : 0;
}

const FILL: Readonly<Record<UsageTone, string>> = {
  default: "bg-primary",
  warn: "bg-amber-500",
  high: "bg-destructive",
};

/** A thin bar with a title row above and a label row (and an optional pace line) below. */
export function UsageBar({ title, meta, value, scale, label, trailing, pace, tone = "default" }: UsageBarProps) {
  const fraction = usageFraction(value, scale);
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex items-baseline justify-between gap-2">
        <span className="text-[12px] font-medium">{title}</span>
        {meta !== undefined && meta !== null && (
          <span className="min-w-0 truncate text-[10px] text-muted-foreground">{meta}</span>
        )}
      </div>
      <div
        role="meter"
        aria-label={title}
        aria-valuemin={0}
        aria-valuemax={1}
        aria-valuenow={fraction}
        className="h-[3px] w-full overflow-hidden rounded-full bg-muted"
      >
        <div
          data-tone={tone}
          className={cn("h-full rounded-full transition-[width] duration-300 ease-out", FILL[tone])}
          style={{ width: `${fraction * 100}%` }}
        />
      </div>
      <div className="flex items-baseline justify-between gap-2">
        <span className="min-w-0 truncate text-[11px]">{label}</span>
        {trailing !== undefined && trailing !== null && (
          <span className="shrink-0 font-mono text-[10px] tabular-nums text-muted-foreground">{trailing}</span>
        )}
      </div>
      {pace !== undefined && pace !== null && <div className="text-[10px] text-muted-foreground">{pace}</div>}
    </div>
  );
}
