import { Download, LoaderCircle, MessageSquare, Moon, RefreshCw, Shield, Sun, SunMoon } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";
import { useTheme, type Theme } from "../hooks/useTheme";
import { isDesktopShell, startDragging } from "../lib/shell";
import { Button } from "./ui/button";
import { Separator } from "./ui/separator";
import { Tooltip, TooltipContent, TooltipTrigger } from "./ui/tooltip";

export interface ToolbarProps {
  onRefresh: () => void;
  onOpenBackups: () => void;
  onOpenFeedback: () => void;
  onCheckUpdate: () => void;
  updateChecking: boolean;
}

const THEME_ICONS: Readonly<Record<Theme, typeof Sun>> = { light: Sun, dark: Moon, system: SunMoon };

// Only a press on an element that is itself marked moves the window, so the
// buttons (and whatever they hold) keep their clicks.
function dragWindow(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0 || !isDesktopShell()) return;
  if (!(event.target instanceof Element) || !event.target.hasAttribute("data-drag-region")) return;
  event.preventDefault();
  startDragging().catch(() => {
    // Nothing to tell the user: the window simply stays where it is.
  });
}

function WithTooltip({ tip, children }: { tip: string; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent>{tip}</TooltipContent>
    </Tooltip>
  );
}

interface IconButtonProps {
  tip: string;
  label: string;
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
}

// A square toolbar button holding an icon alone, named by its label.
function IconButton({ tip, label, onClick, disabled, children }: IconButtonProps) {
  return (
    <WithTooltip tip={tip}>
      <Button variant="ghost" size="icon" className="h-7 w-7" aria-label={label} disabled={disabled} onClick={onClick}>
        {children}
      </Button>
    </WithTooltip>
  );
}

export function Toolbar({ onRefresh, onOpenBackups, onOpenFeedback, onCheckUpdate, updateChecking }: ToolbarProps) {
  const { theme, toggle } = useTheme();
  const ThemeIcon = THEME_ICONS[theme];

  return (
    <header
      data-drag-region=""
      onMouseDown={dragWindow}
      className="flex h-[45px] shrink-0 select-none items-center justify-between border-b border-border/50 bg-transparent pl-20 pr-4"
    >
      <div data-drag-region="" className="flex items-center gap-2">
        <img
          data-drag-region=""
          src={`${import.meta.env.BASE_URL}logo-mark.png`}
          alt="Tandrel"
          width={16}
          height={16}
          draggable={false}
          className="h-4 w-4 rounded-[4px]"
        />
        <span data-drag-region="" className="font-display text-[14px] font-medium leading-none tracking-tight">
          Tandrel
        </span>
      </div>

      <div className="flex items-center gap-1">
        <IconButton tip={`Theme: ${theme}`} label="Toggle theme" onClick={toggle}>
          <ThemeIcon />
        </IconButton>
        <WithTooltip tip="Backups & restore — roll back to a snapshot">
          <Button
            variant="ghost"
            size="sm"
            className="h-7 gap-1.5 px-2"
            aria-label="Backups and restore"
            onClick={onOpenBackups}
          >
            <Shield />
            Backups
          </Button>
        </WithTooltip>
        <IconButton tip="Send feedback" label="Send feedback" onClick={onOpenFeedback}>
          <MessageSquare />
        </IconButton>
        <IconButton tip="Check for updates" label="Check for updates" disabled={updateChecking} onClick={onCheckUpdate}>
          {updateChecking ? <LoaderCircle className="animate-spin" /> : <Download />}
        </IconButton>
        <Separator orientation="vertical" className="mx-1 h-4" />
        <Button variant="ghost" size="sm" className="h-7 gap-1.5 px-2" onClick={onRefresh}>
          <RefreshCw />
          Refresh
        </Button>
      </div>
    </header>
  );
}
