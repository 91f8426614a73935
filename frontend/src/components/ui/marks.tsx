import type { SVGProps } from "react";
import { cn } from "../../lib/utils";

type MarkProps = Omit<SVGProps<SVGSVGElement>, "children">;

// Our own drawings of the two programs' marks: one path each, painted in the
// current text colour and sized by the class they are given.

const CLAUDE_PATH =
  "M13.35 12 L13.21 7.05 L12 1 L10.79 7.05 L10.65 12ZM12.95 12.95 L15.6 10.12 L18.08 5.92 L13.88 8.4 L11.05 11.05Z" +
  "M12 13.35 L16.95 13.21 L23 12 L16.95 10.79 L12 10.65ZM11.05 12.95 L13.88 15.6 L18.08 18.08 L15.6 13.88 L12.95 11.05Z" +
  "M10.65 12 L10.79 16.95 L12 23 L13.21 16.95 L13.35 12ZM11.05 11.05 L8.4 13.88 L5.92 18.08 L10.12 15.6 L12.95 12.95Z" +
  "M12 10.65 L7.05 10.79 L1 12 L7.05 13.21 L12 13.35ZM12.95 11.05 L10.12 8.4 L5.92 5.92 L8.4 10.12 L11.05 12.95Z";

const CODEX_PATH =
  "M12 1 L21.53 6.5 L21.53 17.5 L12 23 L2.47 17.5 L2.47 6.5Z" +
  "M12 3.4 L19.45 7.7 L19.45 16.3 L12 20.6 L4.55 16.3 L4.55 7.7Z" +
  "M8.2 8.6 L12.4 12 L8.2 15.4 L8.2 13.2 L9.7 12 L8.2 10.8ZM13.2 14.1 L16.4 14.1 L16.4 15.6 L13.2 15.6Z";

function Mark({ d, rule, className, ...props }: MarkProps & { d: string; rule?: "evenodd" }) {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="currentColor"
      aria-hidden="true"
      focusable="false"
      className={cn("shrink-0", className)}
      {...props}
    >
      <path d={d} fillRule={rule} />
    </svg>
  );
}

export function ClaudeMark(props: MarkProps) {
  return <Mark d={CLAUDE_PATH} {...props} />;
}

export function CodexMark(props: MarkProps) {
  return <Mark d={CODEX_PATH} rule="evenodd" {...props} />;
}
