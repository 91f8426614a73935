import { Inbox } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { useInstalls } from "../../hooks/useInstalls";
import type { DesktopInstall, LibraryKind, World } from "../../lib/types";
import { cn } from "../../lib/utils";
import { ToastList } from "../ToastList";
import { CodexMark } from "../ui/marks";
import { Separator } from "../ui/separator";
import { AddProfileInput } from "./AddProfileInput";
import { DetailSheet, type Selection } from "./DetailSheet";
import { visibleCount } from "./installs";
import {
  CLAUDE_KINDS,
  CODEX_KINDS,
  EMPTY_HINTS,
  KIND_SCOPE_CAPTION,
  kindAfterTabChange,
  kindDef,
  matrixColumns,
  noColumnsText,
  SHARE_KINDS,
  SHARE_NOTE,
  type WorkTab,
} from "./kinds";
import { KindNav } from "./KindNav";
import { SegmentedTabs } from "./SegmentedTabs";
import { SidebarRegion } from "./SidebarRegion";
import { CodexProfileRow, SidebarProfileRow } from "./SidebarProfileRow";

const CLAUDE_CAPTION = "Desktop + Code. Shares among Claude profiles.";
const CODEX_CAPTION = "Each profile is its own account — separate login + ~/.codex-<name>.";
const CLAUDE_HINT = "New Claude profile — sign in after first launch (quit other Claude windows first).";
const CODEX_HINT = "New Codex profile — sign in after first launch (quit other Codex windows first).";

const TAB_THEME: Readonly<Partial<Record<WorkTab, string>>> = { codex: "codex", share: "share" };

/**
 * The library page: tabs, the left rail with the profile side bars and the
 * content kinds, the centre for the active kind and the right detail rail.
 * It loads everything when mounted, so a fresh instance reloads it all.
 */
export function ContentLibraryPage() {
  const [activeTab, setActiveTab] = useState<WorkTab>("claude");
  const [activeKind, setActiveKind] = useState<LibraryKind>("claude_sessions");
  const [selection, setSelection] = useState<Selection>(null);

  const onDeleted = useCallback((installId: string, world: World) => {
    setSelection((s) => (s?.type === "profile" && s.world === world && s.install.id === installId ? null : s));
  }, []);
  const side = useInstalls({ onDeleted });

  const isSelected = (install: DesktopInstall, world: World) =>
    selection?.type === "profile" && selection.world === world && selection.install.id === install.id;

  // A second click on the selected install closes the detail rail.
  function handleSelectProfile(install: DesktopInstall, world: World) {
    setSelection(isSelected(install, world) ? null : { type: "profile", install: { ...install }, world });
  }

  async function handleDeleteProfile(install: DesktopInstall, world: World, deleteData: boolean) {
    await side.remove(install, world, deleteData);
    setSelection(null);
  }

  function handleTabChange(tab: WorkTab) {
    setActiveTab(tab);
    setSelection(null);
    side.closeAddFields();
    setActiveKind((kind) => kindAfterTabChange(tab, kind));
  }

  function handleKindChange(kind: LibraryKind) {
    setActiveKind(kind);
    setSelection((s) => (s?.type === "row" ? null : s));
  }

  const visibleDesktop = useMemo(
    () => side.sortedInstalls.filter((i) => side.visibleIds.has(i.id)),
    [side.sortedInstalls, side.visibleIds],
  );
  const columns = matrixColumns(activeKind, {
    visibleDesktop,
    codexInstalls: side.codexInstalls,
    codeInstalls: side.codeInstalls,
  });

  const tabs = <SegmentedTabs value={activeTab} onChange={handleTabChange} />;

  if (activeTab === "sessions") {
    return (
      <main className="flex min-h-0 flex-1 flex-col">
        <div className="shrink-0 border-b border-border/60 px-3 py-2">
          <div className="w-[216px]">{tabs}</div>
        </div>
        <ToastList className="p-3" />
      </main>
    );
  }

  const claudeField = side.addFields.claude;
  const codexField = side.addFields.codex;
  const caption = KIND_SCOPE_CAPTION[activeKind];

  return (
    <main data-theme={TAB_THEME[activeTab]} className="flex min-h-0 flex-1">
      <aside
        aria-label="Library navigation"
        className={cn(
          "scrollbar-thin flex w-60 shrink-0 flex-col gap-4 overflow-y-auto border-r border-border/60 p-3",
          "bg-background/50",
        )}
      >
        {tabs}
        {activeTab === "claude" && (
          <>
            <SidebarRegion
              label="Profiles"
              accent="claude"
              caption={CLAUDE_CAPTION}
              count={visibleCount(side.installs, side.visibleIds)}
              adding={claudeField.open}
              onAddToggle={() => side.setAddField("claude", { open: !claudeField.open })}
              listLabel="Claude Desktop profiles"
              addField={
                <AddProfileInput
                  value={claudeField.name}
                  onChange={(name) => side.setAddField("claude", { name })}
                  onConfirm={() => void side.create("claude", claudeField.name)}
                  onCancel={() => side.setAddField("claude", { open: false, name: "" })}
                  busy={side.busy}
                  hint={CLAUDE_HINT}
                />
              }
            >
              {side.sortedInstalls.map((install) => (
                <SidebarProfileRow
                  key={install.id}
                  profile={install}
                  visible={side.visibleIds.has(install.id)}
                  selected={isSelected(install, "claude")}
                  onToggleVisible={() => side.toggleVisible(install.id)}
                  onSelect={() => handleSelectProfile(install, "claude")}
                  onLaunch={() => void side.launch(install, "claude")}
                  busy={side.busy}
                />
              ))}
            </SidebarRegion>
            <Separator />
            <KindNav value={activeKind} onChange={handleKindChange} counts={{}} only={CLAUDE_KINDS} />
          </>
        )}
        {activeTab === "codex" && (
          <>
            <SidebarRegion
              label="Profiles"
              accent="codex"
              caption={CODEX_CAPTION}
              count={side.codexInstalls.length}
              adding={codexField.open}
              onAddToggle={() => side.setAddField("codex", { open: !codexField.open })}
              listLabel="Codex profiles"
              addField={
                <AddProfileInput
                  value={codexField.name}
                  onChange={(name) => side.setAddField("codex", { name })}
                  onConfirm={() => void side.create("codex", codexField.name)}
                  onCancel={() => side.setAddField("codex", { open: false, name: "" })}
                  busy={side.busy}
                  hint={CODEX_HINT}
                />
              }
            >
              {side.codexInstalls.length === 0 && !codexField.open && (
                <li className="px-1.5 py-1 text-[11px] text-muted-foreground">
                  No Codex profiles yet — + to add one.
                </li>
              )}
              {side.codexInstalls.map((install) => (
                <CodexProfileRow
                  key={install.id}
                  install={install}
                  selected={isSelected(install, "codex")}
                  onSelect={() => handleSelectProfile(install, "codex")}
                  onLaunch={() => void side.launch(install, "codex")}
                  busy={side.busy}
                />
              ))}
            </SidebarRegion>
            <Separator />
            <KindNav value={activeKind} onChange={handleKindChange} counts={{}} only={CODEX_KINDS} />
          </>
        )}
        {activeTab === "share" && (
          <div className="flex flex-col gap-2">
            <KindNav
              value={activeKind}
              onChange={handleKindChange}
              counts={{}}
              only={SHARE_KINDS}
              heading="Cross-tool sharing"
            />
            <p className="px-2 text-[10px] leading-snug text-muted-foreground">{SHARE_NOTE}</p>
          </div>
        )}
      </aside>

      <section aria-label="Matrix" className="flex min-w-0 flex-1 flex-col">
        <ToastList className="shrink-0 p-3 pb-0" />
        {caption && (
          <p className="flex shrink-0 items-start gap-1.5 px-4 pt-3 text-[11px] leading-snug text-muted-foreground">
            {activeTab === "codex" && !kindDef(activeKind).crossTool && (
              <CodexMark className="mt-px h-3 w-3 text-primary" />
            )}
            <span>{caption}</span>
          </p>
        )}
        <div
          className={cn(
            "flex min-h-0 flex-1 flex-col items-center justify-center gap-2 p-6 text-center text-[13px]",
            "text-muted-foreground",
          )}
        >
          {columns.length === 0 ? (
            <p>{noColumnsText(activeKind)}</p>
          ) : (
            <>
              <Inbox className="h-6 w-6 opacity-60" aria-hidden="true" />
              <p>{EMPTY_HINTS[activeKind]}</p>
            </>
          )}
        </div>
      </section>

      <DetailSheet
        selection={selection}
        onClose={() => setSelection(null)}
        onLaunch={(install, world) => void side.launch(install, world)}
        resolveInstallName={side.resolveName}
        onDeleteProfile={handleDeleteProfile}
      />
    </main>
  );
}
