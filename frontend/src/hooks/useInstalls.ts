import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  createdClaudeToast,
  createdCodexToast,
  deletedToast,
  launchToast,
  nextVisibleIds,
  pollReplaces,
  sortedInstalls,
} from "../components/library/installs";
import { api, isDesktopShell } from "../lib/api";
import type { CodeInstall, CodexInstall, DesktopInstall, World } from "../lib/types";
import { errorText } from "../lib/utils";
import { pushToast } from "./useToasts";

export const POLL_INTERVAL_MS = 4000;

export const PREVIEW_TOAST = "Preview only — open the Tandrel app to manage your real profiles.";

/** The open state and typed name of one side bar's add field. */
export interface AddField {
  open: boolean;
  name: string;
}

const CLOSED: AddField = { open: false, name: "" };

/**
 * The install lists behind the profile side bars, kept current by a poll, and
 * the create, launch and delete actions on them. The page owns the selection;
 * `onDeleted` tells it which install went, before the lists reload.
 */
export function useInstalls({ onDeleted }: { onDeleted?: (installId: string, world: World) => void } = {}) {
  const [installs, setInstalls] = useState<DesktopInstall[]>([]);
  const [codexInstalls, setCodexInstalls] = useState<CodexInstall[]>([]);
  const [codeInstalls, setCodeInstalls] = useState<CodeInstall[]>([]);
  const [visibleIds, setVisibleIds] = useState<ReadonlySet<string>>(() => new Set());
  const [addFields, setAddFields] = useState<Record<World, AddField>>({ claude: CLOSED, codex: CLOSED });
  // A count rather than a flag: a reload that ends while a launch still runs
  // must not free the launch buttons.
  const [busyCount, setBusyCount] = useState(0);
  const busy = busyCount > 0;

  const deletedRef = useRef(onDeleted);
  useEffect(() => {
    deletedRef.current = onDeleted;
  }, [onDeleted]);

  const begin = useCallback(() => setBusyCount((n) => n + 1), []);
  const end = useCallback(() => setBusyCount((n) => n - 1), []);

  const loadInstalls = useCallback(async () => {
    if (!isDesktopShell()) {
      pushToast(PREVIEW_TOAST, "info");
      return;
    }
    begin();
    try {
      api.listCodexInstalls().then(setCodexInstalls, () => setCodexInstalls([]));
      api.listCodeInstalls().then(setCodeInstalls, () => setCodeInstalls([]));
      try {
        const listed = await api.listDesktopInstalls();
        setInstalls(listed);
        setVisibleIds((previous) => nextVisibleIds(previous, listed));
      } catch (reason) {
        pushToast(errorText(reason), "error");
      }
    } finally {
      end();
    }
  }, [begin, end]);

  useEffect(() => {
    void loadInstalls();
  }, [loadInstalls]);

  // Live markers: the lists are read again on a timer, on focus and on every
  // visibility change, and replace the shown ones only by the poll rule.
  useEffect(() => {
    if (!isDesktopShell()) return;
    const poll = () => {
      api.listDesktopInstalls().then(
        (next) => setInstalls((shown) => (pollReplaces(shown, next) ? next : shown)),
        () => {},
      );
      api.listCodexInstalls().then(
        (next) => setCodexInstalls((shown) => (pollReplaces(shown, next) ? next : shown)),
        () => {},
      );
    };
    const timer = setInterval(poll, POLL_INTERVAL_MS);
    window.addEventListener("focus", poll);
    document.addEventListener("visibilitychange", poll);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", poll);
      document.removeEventListener("visibilitychange", poll);
    };
  }, []);

  const setAddField = useCallback((world: World, change: Partial<AddField>) => {
    setAddFields((fields) => ({ ...fields, [world]: { ...fields[world], ...change } }));
  }, []);

  /** Closes both add fields; what was typed stays for their next opening. */
  const closeAddFields = useCallback(() => {
    setAddFields((fields) => ({ claude: { ...fields.claude, open: false }, codex: { ...fields.codex, open: false } }));
  }, []);

  const toggleVisible = useCallback((id: string) => {
    setVisibleIds((ids) => {
      const next = new Set(ids);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  }, []);

  const launch = useCallback(
    async (install: DesktopInstall | CodexInstall, world: World) => {
      begin();
      try {
        await (world === "codex" ? api.launchCodexInstall(install.id) : api.launchDesktopInstall(install.id));
        pushToast(launchToast(install, world), "info");
      } catch (reason) {
        pushToast(errorText(reason), "error");
      } finally {
        end();
      }
    },
    [begin, end],
  );

  const create = useCallback(
    async (world: World, typed: string) => {
      const name = typed.trim();
      if (name === "") return;
      begin();
      try {
        if (world === "claude") {
          const desktop = await api.createDesktopProfile(name);
          const code = await api.createCodeProfile(name, true);
          pushToast(createdClaudeToast(name, desktop, code), "success");
        } else {
          pushToast(createdCodexToast(await api.createCodexProfile(name)), "success");
        }
        setAddField(world, CLOSED);
        void loadInstalls();
      } catch (reason) {
        // The field stays open with its text; a Desktop profile made before a
        // failing Code step shows up through the next poll.
        pushToast(errorText(reason), "error");
      } finally {
        end();
      }
    },
    [begin, end, loadInstalls, setAddField],
  );

  /** Deletes an install; a refusal rejects with the core's text and changes nothing. */
  const remove = useCallback(
    async (install: DesktopInstall | CodexInstall, world: World, deleteData: boolean) => {
      if (world === "codex") {
        await api.deleteCodexProfile(install.id, deleteData);
      } else {
        await api.deleteDesktopProfile(install.id, deleteData);
        setVisibleIds((ids) => {
          const next = new Set(ids);
          next.delete(install.id);
          return next;
        });
      }
      deletedRef.current?.(install.id, world);
      pushToast(deletedToast(install, world, deleteData), "success");
      await loadInstalls();
    },
    [loadInstalls],
  );

  const sorted = useMemo(() => sortedInstalls(installs), [installs]);
  const resolveName = useCallback(
    (id: string) => installs.find((i) => i.id === id)?.name ?? null,
    [installs],
  );

  return {
    installs,
    sortedInstalls: sorted,
    codexInstalls,
    codeInstalls,
    visibleIds,
    busy,
    addFields,
    setAddField,
    closeAddFields,
    toggleVisible,
    launch,
    create,
    remove,
    resolveName,
    loadInstalls,
  };
}

export type Installs = ReturnType<typeof useInstalls>;
