import { Plus } from "lucide-react";
import { useEffect, useRef } from "react";
import { Button } from "../ui/button";
import { Input } from "../ui/input";

export interface AddProfileInputProps {
  value: string;
  onChange: (value: string) => void;
  onConfirm: () => void;
  onCancel: () => void;
  busy: boolean;
  hint: string;
}

/** The inline name field of a side bar. The core checks the name; blanks around it are trimmed. */
export function AddProfileInput({ value, onChange, onConfirm, onCancel, busy, hint }: AddProfileInputProps) {
  const empty = value.trim() === "";
  const field = useRef<HTMLInputElement>(null);
  // A disabled field loses the focus; give it back when a failed create ends.
  useEffect(() => {
    if (!busy) field.current?.focus();
  }, [busy]);
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-1">
        <Input
          ref={field}
          value={value}
          disabled={busy}
          placeholder="profile name"
          aria-label="profile name"
          spellCheck={false}
          autoCapitalize="off"
          autoCorrect="off"
          className="h-7 px-2 text-xs"
          onChange={(e) => onChange(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !empty) {
              e.preventDefault();
              onConfirm();
            } else if (e.key === "Escape") {
              e.preventDefault();
              onCancel();
            }
          }}
        />
        <Button
          size="icon"
          className="h-7 w-7 shrink-0"
          aria-label="Create profile"
          disabled={busy || empty}
          onClick={onConfirm}
        >
          <Plus />
        </Button>
      </div>
      <p className="text-[10px] leading-snug text-muted-foreground">{hint}</p>
    </div>
  );
}
