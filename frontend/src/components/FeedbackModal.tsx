import { MessageSquare, X } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import { api } from "../lib/api";
import { cn, errorText } from "../lib/utils";
import { Button } from "./ui/button";
import { Input } from "./ui/input";

export interface FeedbackModalProps {
  open: boolean;
  onClose: () => void;
}

const THANKS_MS = 1400;
const MIN_MESSAGE_LENGTH = 2;

/** Whether a message may be sent: at least two UTF-16 units once trimmed. */
export function canSendFeedback(message: string): boolean {
  return message.trim().length >= MIN_MESSAGE_LENGTH;
}

/**
 * The feedback dialog. It stays mounted while closed, so what was typed and
 * the last error survive closing and reopening.
 */
export function FeedbackModal({ open, onClose }: FeedbackModalProps) {
  const [message, setMessage] = useState("");
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [sent, setSent] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const titleId = useId();

  // The thanks timer closes whatever dialog is open when it ends, so it must
  // reach the latest onClose rather than the one of the send.
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  }, [onClose]);

  async function send() {
    if (busy || !canSendFeedback(message)) return;
    setBusy(true);
    setError(null);
    try {
      await api.sendFeedback(message.trim(), email.trim() || null);
      setSent(true);
      setMessage("");
      setTimeout(() => {
        setSent(false);
        closeRef.current();
      }, THANKS_MS);
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setBusy(false);
    }
  }

  if (!open) return null;

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/30 backdrop-blur-[4px]"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="w-[min(460px,92vw)] rounded-2xl border bg-card text-card-foreground shadow-2xl"
      >
        <div className="flex items-center gap-2 border-b border-border/60 px-4 py-3">
          <MessageSquare className="h-4 w-4 text-primary" aria-hidden="true" />
          <h2 id={titleId} className="font-display text-base font-medium">
            Send feedback
          </h2>
          <Button variant="ghost" size="icon" className="ml-auto h-7 w-7" aria-label="Close" onClick={onClose}>
            <X />
          </Button>
        </div>

        <div className="flex flex-col gap-3 px-4 py-4">
          {sent ? (
            <p className="py-6 text-center text-sm">✓ Thanks — got it. We read everything.</p>
          ) : (
            <>
              <p className="text-sm text-muted-foreground">Ideas, bugs, requests — it goes straight to the maintainer.</p>
              <textarea
                rows={5}
                autoFocus
                value={message}
                onChange={(e) => setMessage(e.target.value)}
                placeholder="What's on your mind?"
                aria-label="Message"
                className={cn(
                  "w-full resize-y rounded-md border border-input bg-transparent px-3 py-2 text-sm shadow-sm",
                  "placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring",
                )}
              />
              <Input
                type="email"
                value={email}
                onChange={(e) => setEmail(e.target.value)}
                placeholder="Your email (optional — so we can reply)"
                aria-label="Email"
              />
              {error && (
                <p role="alert" className="text-sm text-destructive">
                  {error}
                </p>
              )}
              <div className="flex justify-end">
                <Button disabled={busy || !canSendFeedback(message)} onClick={send}>
                  {busy ? "Sending…" : "Send"}
                </Button>
              </div>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
