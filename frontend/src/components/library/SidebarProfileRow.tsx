import { Info, Play } from "lucide-react";
import type { ReactNode } from "react";
import { profileColorVars } from "../../lib/profileColor";
import type { CodexInstall, DesktopInstall } from "../../lib/types";
import { cn } from "../../lib/utils";
import { Button } from "../ui/button";
import { Checkbox } from "../ui/checkbox";
import { isDefault, rowName } from "./installs";

/** The 8 px dot: a pulsing primary dot while running, else the install's identity colour. */
export function LiveDot({
  installId,
  running,
  className,
}: {
  installId: string;
  running: boolean;
  className?: string;
}) {
  return (
    <span aria-hidden="true" className={cn("relative flex h-2 w-2 shrink-0", className)}>
      {running && (
        <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-primary opacity-60" />
      )}
      <span
        className={cn("relative inline-flex h-2 w-2 rounded-full", running ? "bg-primary" : "profile-bg")}
        style={running ? undefined : profileColorVars(installId)}
      />
    </span>
  );
}

export function LivePill() {
  return (
    <span
      className={cn(
        "shrink-0 rounded-full bg-primary px-1 py-px text-[9px] font-semibold uppercase leading-[14px] tracking-wide",
        "text-primary-foreground",
      )}
    >
      live
    </span>
  );
}

function OriginalTag() {
  return (
    <span
      className={cn(
        "shrink-0 rounded-sm border border-border px-0.5 text-[9px] uppercase leading-[14px] tracking-wide",
        "text-muted-foreground",
      )}
    >
      original
    </span>
  );
}

function rowTone(selected: boolean, running: boolean): string {
  if (selected) return "bg-primary/8";
  if (running) return "bg-primary/4";
  return "hover:bg-muted";
}

interface RowFrameProps {
  install: DesktopInstall | CodexInstall;
  selected: boolean;
  dimmed?: boolean;
  lead?: ReactNode;
  selectTitle: string;
  onSelect: () => void;
  launch: ReactNode;
}

/** What a Claude Desktop row and a Codex row have in common. */
function RowFrame({ install, selected, dimmed = false, lead, selectTitle, onSelect, launch }: RowFrameProps) {
  const running = install.is_running;
  return (
    <li
      data-install-id={install.id}
      className={cn(
        "group flex h-8 items-center gap-1.5 rounded-md px-1.5 transition-colors",
        rowTone(selected, running),
        dimmed && "opacity-55",
      )}
    >
      {lead}
      <button
        type="button"
        title={selectTitle}
        aria-pressed={selected}
        onClick={onSelect}
        className={cn(
          "flex h-full min-w-0 flex-1 items-center gap-1.5 rounded-sm text-left",
          "focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring",
        )}
      >
        <LiveDot installId={install.id} running={running} />
        <span className={cn("min-w-0 truncate text-[13px]", running && "font-medium")}>{rowName(install)}</span>
        {isDefault(install) && <OriginalTag />}
        <span className="ml-auto flex shrink-0 items-center pl-1">
          {running ? <LivePill /> : selected ? <Info className="h-3.5 w-3.5 text-primary" /> : null}
        </span>
      </button>
      {launch}
    </li>
  );
}

interface LaunchButtonProps {
  label: string;
  title: string;
  disabled: boolean;
  onClick: () => void;
}

function LaunchButton({ label, title, disabled, onClick }: LaunchButtonProps) {
  return (
    <Button
      variant="ghost"
      size="icon"
      className={cn(
        // Takes no room until the pointer is over the row (or the button has the focus).
        "-ml-1.5 h-6 w-0 shrink-0 overflow-hidden opacity-0 [&_svg]:size-3.5",
        "group-hover:ml-0 group-hover:w-6 group-hover:opacity-100",
        "focus-visible:ml-0 focus-visible:w-6 focus-visible:opacity-100",
      )}
      aria-label={label}
      title={title}
      disabled={disabled}
      onClick={onClick}
    >
      <Play />
    </Button>
  );
}

export interface SidebarProfileRowProps {
  profile: DesktopInstall;
  visible: boolean;
  selected: boolean;
  onToggleVisible: () => void;
  onSelect: () => void;
  onLaunch: () => void;
  busy: boolean;
}

/** One Claude Desktop install: column tick box, select button, launch button. */
export function SidebarProfileRow({
  profile,
  visible,
  selected,
  onToggleVisible,
  onSelect,
  onLaunch,
  busy,
}: SidebarProfileRowProps) {
  const running = profile.is_running;
  const launchText = running ? `Open another ${profile.name} window` : `Launch ${profile.name}`;
  return (
    <RowFrame
      install={profile}
      selected={selected}
      dimmed={!visible}
      lead={
        <Checkbox
          className="h-3.5 w-3.5 [&_svg]:h-2.5 [&_svg]:w-2.5"
          checked={visible}
          onCheckedChange={onToggleVisible}
          aria-label={`Show ${profile.name} column`}
        />
      }
      selectTitle={running ? `${profile.name} — currently running` : `Show ${profile.name} details`}
      onSelect={onSelect}
      launch={<LaunchButton label={launchText} title={launchText} disabled={busy} onClick={onLaunch} />}
    />
  );
}

export interface CodexProfileRowProps {
  install: CodexInstall;
  selected: boolean;
  onSelect: () => void;
  onLaunch: () => void;
  busy: boolean;
}

/** One Codex install: no tick box; a running install cannot be launched again. */
export function CodexProfileRow({ install, selected, onSelect, onLaunch, busy }: CodexProfileRowProps) {
  const running = install.is_running;
  return (
    <RowFrame
      install={install}
      selected={selected}
      lead={<span aria-hidden="true" className="w-1 shrink-0" />}
      selectTitle={`Show Codex ${install.name} details`}
      onSelect={onSelect}
      launch={
        <LaunchButton
          label={`Launch Codex ${install.name}`}
          title={running ? `Codex ${install.name} is already running` : `Launch Codex ${install.name}`}
          disabled={busy || running}
          onClick={onLaunch}
        />
      }
    />
  );
}
