import { useCallback, useEffect, useRef, useState } from "react";
import { checkUpdate, downloadAndInstall, isDesktopShell, relaunch, type Update } from "../lib/shell";
import { errorText } from "../lib/utils";

export type UpdatePhase = "hidden" | "checking" | "available" | "uptodate" | "downloading" | "ready" | "error";

const UPTODATE_HIDE_MS = 4000;
const ERROR_HIDE_MS = 6000;

/** Share of the download in whole percent; only the finish notice may show 100. */
export function progressPercent(received: number, total: number): number {
  return Math.min(99, Math.round((received * 100) / total));
}

/**
 * The updater state shared by the toolbar's button and the banner. Outside the
 * desktop shell every check does nothing.
 */
export function useUpdater() {
  const [update, setUpdate] = useState<Update | null>(null);
  const [phase, setPhase] = useState<UpdatePhase>("hidden");
  const [pct, setPct] = useState(0);
  const [err, setErr] = useState<string | null>(null);

  const held = useRef<Update | null>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Bumped by every user action, so the silent start-up check cannot
  // overwrite what a later check, install or dismissal showed.
  const generation = useRef(0);

  const cancelHide = useCallback(() => {
    if (hideTimer.current !== null) clearTimeout(hideTimer.current);
    hideTimer.current = null;
  }, []);

  const hideAfter = useCallback(
    (ms: number) => {
      cancelHide();
      hideTimer.current = setTimeout(() => {
        hideTimer.current = null;
        setPhase("hidden");
      }, ms);
    },
    [cancelHide],
  );

  const hold = useCallback((found: Update) => {
    held.current = found;
    setUpdate(found);
  }, []);

  useEffect(() => {
    if (!isDesktopShell()) return;
    const started = generation.current;
    let mounted = true;
    checkUpdate().then(
      (found) => {
        if (!mounted || generation.current !== started) return;
        if (found) {
          hold(found);
          setPhase("available");
        } else {
          setPhase("hidden");
        }
      },
      () => {
        // A failed automatic check stays silent.
      },
    );
    return () => {
      mounted = false;
      cancelHide();
    };
  }, [hold, cancelHide]);

  const checkForUpdate = useCallback(async () => {
    if (!isDesktopShell()) return;
    generation.current++;
    cancelHide();
    setPhase("checking");
    try {
      const found = await checkUpdate();
      if (found) {
        hold(found);
        setPhase("available");
      } else {
        setPhase("uptodate");
        hideAfter(UPTODATE_HIDE_MS);
      }
    } catch (reason) {
      setErr(errorText(reason));
      setPhase("error");
      hideAfter(ERROR_HIDE_MS);
    }
  }, [cancelHide, hideAfter, hold]);

  const install = useCallback(async () => {
    if (!held.current) return;
    generation.current++;
    cancelHide();
    setPhase("downloading");
    setErr(null);
    setPct(0);
    let total = 0;
    let received = 0;
    try {
      await downloadAndInstall((notice) => {
        switch (notice.event) {
          case "Started":
            total = notice.data.contentLength ?? 0;
            break;
          case "Progress":
            received += notice.data.chunkLength;
            if (total > 0) setPct(progressPercent(received, total));
            break;
          case "Finished":
            setPct(100);
            break;
        }
      });
      setPhase("ready");
      await relaunch();
    } catch (reason) {
      setErr(errorText(reason));
      setPhase("error");
    }
  }, [cancelHide]);

  const dismiss = useCallback(() => {
    generation.current++;
    cancelHide();
    setPhase("hidden");
  }, [cancelHide]);

  return { update, phase, pct, err, checkForUpdate, install, dismiss };
}

export type Updater = ReturnType<typeof useUpdater>;
