import type { DesktopInstall, LibraryKind, LibraryRow, World } from "../../lib/types";
import { cn } from "../../lib/utils";
import { ProfileDetail } from "./ProfileDetail";

/**
 * What the library page has selected: a matrix row of a kind, or a profile.
 * A profile selection is a copy of the install taken at the click; later
 * listings do not change it.
 */
export type Selection =
  | { type: "row"; row: LibraryRow; kind: LibraryKind }
  | { type: "profile"; install: DesktopInstall; world: World }
  | null;

export interface DetailSheetProps {
  selection: Selection;
  onClose: () => void;
  onLaunch: (install: DesktopInstall, world: World) => void;
  resolveInstallName: (installId: string) => string | null;
  onDeleteProfile: (install: DesktopInstall, world: World, deleteData: boolean) => Promise<void>;
}

/** The right rail: 20rem wide while something is selected, collapsed to nothing otherwise. */
export function DetailSheet({ selection, onClose, onLaunch, resolveInstallName, onDeleteProfile }: DetailSheetProps) {
  const open = selection !== null;
  return (
    <aside
      role="complementary"
      aria-label="Details"
      data-state={open ? "open" : "closed"}
      className={cn(
        "shrink-0 overflow-hidden bg-background transition-[width,opacity] duration-200 ease-out",
        open ? "w-80 opacity-100" : "w-0 opacity-0",
      )}
    >
      {selection?.type === "profile" && (
        <ProfileDetail
          key={`${selection.world}:${selection.install.id}`}
          install={selection.install}
          world={selection.world}
          onClose={onClose}
          onLaunch={(install) => onLaunch(install, selection.world)}
          resolveName={resolveInstallName}
          onDelete={(deleteData) => onDeleteProfile(selection.install, selection.world, deleteData)}
        />
      )}
    </aside>
  );
}
