import {
  AtSign,
  Calendar,
  Building2,
  FolderOpen,
  Fingerprint,
  HardDrive,
  Link2,
  LoaderCircle,
  Monitor,
  Play,
  Plug,
  Puzzle,
  Server,
  Sparkles,
  SquareTerminal,
  Bot,
  TrendingDown,
  TrendingUp,
  User,
  X,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { api } from "../../lib/api";
import type { DesktopInstall, ProfileIdentity, ProfileStats, World } from "../../lib/types";
import { cn } from "../../lib/utils";
import { Button } from "../ui/button";
import { DeleteProfileButton } from "./DeleteProfileButton";
import {
  codeSessions,
  formatBytes,
  formatDate,
  formatNumber,
  formatRelativeTime,
  paceVsBaseline,
  planInference,
  tildify,
  todayISO,
} from "./format";
import { deleteDialogName, isDefault } from "./installs";
import { UsageBar } from "./UsageBar";

export interface ProfileDetailProps {
  install: DesktopInstall;
  onClose: () => void;
  onLaunch: (install: DesktopInstall) => void;
  resolveName: (installId: string) => string | null | undefined;
  world?: World;
  onDelete?: (deleteData: boolean) => Promise<void>;
}

const TOKEN_SCALE = 1_000_000;
const RECENT_CWDS_SHOWN = 6;

/** The settled answer for one install; `stats` is null when the request failed. */
interface Loaded {
  installId: string;
  stats: ProfileStats | null;
  at: number;
}

/**
 * Loads a Claude Desktop install's statistics once per install. An answer for
 * an install that is no longer the one shown is dropped, and one still in
 * flight when the sheet closes is ignored.
 */
function useProfileStats(installId: string, enabled: boolean) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    if (!enabled) return;
    let current = true;
    setLoaded(null);
    api.getProfileStats(installId).then(
      (stats) => current && setLoaded({ installId, stats, at: Date.now() }),
      () => current && setLoaded({ installId, stats: null, at: 0 }),
    );
    return () => {
      current = false;
    };
  }, [installId, enabled]);
  // Judged at render time too, so a switch never shows the last install's
  // figures for the frame before the effect clears them.
  const settled = loaded?.installId === installId ? loaded : null;
  return { loading: enabled && settled === null, stats: settled?.stats ?? null, loadedAt: settled?.at ?? 0 };
}

/** Redraws once a second so that the "Updated" age advances. */
function useTick(ms: number) {
  const [, setTick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTick((n) => n + 1), ms);
    return () => clearInterval(timer);
  }, [ms]);
}

function Section({ title, note, children }: { title: string; note?: string | undefined; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <div className="flex items-baseline justify-between gap-2">
        <h3 className="text-[10px] font-medium uppercase tracking-[0.14em] text-muted-foreground">{title}</h3>
        {note && <span className="font-mono text-[10px] tabular-nums text-muted-foreground">{note}</span>}
      </div>
      {children}
    </section>
  );
}

function StatRows({ children }: { children: ReactNode }) {
  return <dl className="flex flex-col divide-y divide-border/60">{children}</dl>;
}

function StatRow({
  icon: Icon,
  label,
  value,
  muted = false,
  figure = true,
}: {
  icon: LucideIcon;
  label: string;
  value: ReactNode;
  muted?: boolean;
  figure?: boolean;
}) {
  return (
    <div className="flex items-center gap-2 py-1.5 text-[12px]">
      <dt className="flex min-w-0 items-center gap-1.5 text-muted-foreground">
        <Icon className="h-3 w-3 shrink-0" aria-hidden="true" />
        {label}
      </dt>
      <dd
        className={cn(
          "ml-auto min-w-0 truncate text-right",
          figure && "font-mono tabular-nums",
          muted && "text-muted-foreground/70",
        )}
      >
        {value}
      </dd>
    </div>
  );
}

function IdentityCard({ identity }: { identity: ProfileIdentity }) {
  const runs = identity.agent_session_count;
  return (
    <li
      className={cn(
        "flex flex-col gap-1 rounded-md border px-2.5 py-2",
        identity.is_owner ? "border-primary/40 bg-primary/5" : "border-border bg-card/60",
      )}
    >
      <div className="flex items-center gap-1.5 text-[12px]">
        <User className="h-3 w-3 shrink-0 text-muted-foreground" aria-hidden="true" />
        {identity.account_name ? (
          <span className="min-w-0 truncate font-medium">{identity.account_name}</span>
        ) : (
          <span className="min-w-0 truncate italic text-muted-foreground">Unnamed account</span>
        )}
        <span
          className={cn(
            "ml-auto shrink-0 rounded-sm px-1 text-[9px] uppercase leading-[14px] tracking-wider",
            identity.is_owner ? "bg-primary/15 text-primary" : "bg-muted text-muted-foreground",
          )}
        >
          {identity.is_owner ? "owner" : "co-user"}
        </span>
      </div>
      {identity.email_address && (
        <div className="flex items-center gap-1.5 text-[11px]">
          <AtSign className="h-3 w-3 shrink-0 text-muted-foreground" aria-hidden="true" />
          <span className="min-w-0 truncate font-mono">{identity.email_address}</span>
        </div>
      )}
      <div className="flex flex-wrap gap-x-2 font-mono text-[10px] text-muted-foreground">
        <span title={identity.account_id}>acct {identity.account_id.slice(0, 8)}</span>
        {runs > 0 && <span>{`${runs} agent run${runs === 1 ? "" : "s"}`}</span>}
        {identity.last_activity_ms ? <span>{formatRelativeTime(identity.last_activity_ms)}</span> : null}
      </div>
    </li>
  );
}

function UsageBars({ stats }: { stats: ProfileStats }) {
  const tokens = stats.tokens_today;
  const staleDate = stats.tokens_today_date && stats.tokens_today_date !== todayISO() ? stats.tokens_today_date : null;
  const pace = paceVsBaseline(stats.code_sessions_today, stats.code_sessions_per_day_baseline);
  const PaceIcon = pace?.trend === "down" ? TrendingDown : TrendingUp;
  const topModel = stats.top_model_last_7d;
  return (
    <div className="flex flex-col gap-3.5">
      <UsageBar
        title="Today"
        meta={staleDate ? `stale · ${staleDate}` : undefined}
        value={tokens}
        scale={TOKEN_SCALE}
        label={tokens > 0 ? `${formatNumber(tokens)} tokens` : "No tokens recorded today"}
        trailing={tokens >= TOKEN_SCALE ? "1M+" : `${Math.round((tokens / TOKEN_SCALE) * 100)}% of 1M`}
        tone={tokens >= TOKEN_SCALE ? "high" : "default"}
      />
      <UsageBar
        title="Last 5 hours"
        value={stats.code_sessions_last_5h}
        scale={5}
        label={codeSessions(stats.code_sessions_last_5h)}
        trailing="rolling window"
      />
      <UsageBar
        title="Last 7 days"
        meta={topModel ? topModel : undefined}
        value={stats.code_sessions_last_7d}
        scale={50}
        label={codeSessions(stats.code_sessions_last_7d)}
        trailing={stats.code_sessions_last_30d > 0 ? `${stats.code_sessions_last_30d} in 30d` : undefined}
        pace={
          pace ? (
            <span className="flex items-center gap-1">
              <PaceIcon className="h-3 w-3 shrink-0" aria-hidden="true" />
              {pace.text}
            </span>
          ) : undefined
        }
      />
    </div>
  );
}

function StatsBody({ stats, resolveName }: { stats: ProfileStats; resolveName: ProfileDetailProps["resolveName"] }) {
  const ids = stats.identities;
  const cwds = stats.code_recent_cwds;
  const absent = (n: number | null) => n === null || n === 0;
  return (
    <>
      <UsageBars stats={stats} />
      <div className="h-px bg-border/70" />

      <Section
        title="Accounts in this profile"
        note={ids.length > 0 ? `${ids.length} account${ids.length === 1 ? "" : "s"}` : undefined}
      >
        {ids.length === 0 ? (
          <p className="text-[12px] text-muted-foreground">No Anthropic identity has used this profile yet.</p>
        ) : (
          <ul className="flex flex-col gap-1.5">
            {ids.map((identity) => (
              <IdentityCard key={identity.account_id} identity={identity} />
            ))}
          </ul>
        )}
      </Section>

      <Section title="Storage" note={formatBytes(stats.disk_bytes)}>
        <StatRows>
          <StatRow
            icon={SquareTerminal}
            label="Code panel"
            value={formatBytes(stats.code_panel_bytes)}
            muted={absent(stats.code_panel_bytes)}
          />
          <StatRow
            icon={Bot}
            label="Cowork agent"
            value={formatBytes(stats.cowork_agent_bytes)}
            muted={absent(stats.cowork_agent_bytes)}
          />
        </StatRows>
      </Section>

      <Section title="Content">
        <StatRows>
          <StatRow icon={Puzzle} label="Extensions" value={stats.extension_count} muted={stats.extension_count === 0} />
          <StatRow icon={Plug} label="MCPs" value={stats.mcp_server_count} muted={stats.mcp_server_count === 0} />
          <StatRow
            icon={Sparkles}
            label="Skills"
            value={stats.cowork_skill_count}
            muted={stats.cowork_skill_count === 0}
          />
          <StatRow
            icon={Server}
            label="SSH remotes"
            value={stats.ssh_remote_count}
            muted={stats.ssh_remote_count === 0}
          />
        </StatRows>
      </Section>

      <Section title="Recent projects" note={cwds.length > 0 ? `${cwds.length} cwds` : undefined}>
        {cwds.length === 0 ? (
          <p className="text-[12px] text-muted-foreground">No recent code sessions.</p>
        ) : (
          <ul className="flex flex-col gap-0.5">
            {cwds.slice(0, RECENT_CWDS_SHOWN).map((cwd) => (
              <li key={cwd} title={cwd} className="truncate font-mono text-[11px]">
                {`› ${tildify(cwd)}`}
              </li>
            ))}
          </ul>
        )}
      </Section>

      <Section title="Sharing">
        <StatRows>
          <StatRow
            icon={Link2}
            label="Workspace link"
            value={stats.link_group ?? "independent"}
            muted={stats.link_group === null}
          />
        </StatRows>
        {stats.shared_with.length > 0 && (
          <div className="flex flex-col gap-1">
            <span className="text-[10px] text-muted-foreground">Shared with</span>
            <ul className="flex flex-wrap gap-1">
              {stats.shared_with.map((id) => (
                <li key={id} className="rounded-full border bg-card/60 px-2 py-px text-[11px]">
                  {resolveName(id) ?? id.slice(0, 6)}
                </li>
              ))}
            </ul>
          </div>
        )}
      </Section>

      <Section title="Machine">
        <StatRows>
          <StatRow
            icon={Fingerprint}
            label="Device id"
            value={stats.device_id?.slice(0, 8) ?? "—"}
            muted={!stats.device_id}
          />
          <StatRow icon={Building2} label="Org" value={stats.org_id?.slice(0, 8) ?? "—"} muted={!stats.org_id} />
          <StatRow icon={Calendar} label="Created" value={formatDate(stats.created_at_ms)} figure={false} />
        </StatRows>
      </Section>
    </>
  );
}

function Actions({ install, onLaunch }: { install: DesktopInstall; onLaunch: () => void }) {
  const running = install.is_running;
  return (
    <div className="flex flex-col gap-1.5">
      <Button size="sm" className="w-full" disabled={running} onClick={onLaunch}>
        <Play />
        {running ? "Already running — bring window forward" : "Launch this profile"}
      </Button>
      <div className="flex flex-col gap-1.5">
        <Button
          variant="outline"
          size="sm"
          className="w-full"
          onClick={() => window.open(`file://${encodeURI(install.data_dir)}`, "_blank")}
        >
          <FolderOpen />
          Open data folder
        </Button>
        <Button
          variant="outline"
          size="sm"
          className="w-full"
          onClick={() => void navigator.clipboard?.writeText(install.data_dir).catch(() => {})}
        >
          <HardDrive />
          Copy data dir path
        </Button>
      </div>
      <p className="break-all font-mono text-[10px] leading-snug text-muted-foreground">{tildify(install.data_dir)}</p>
    </div>
  );
}

/** The right rail's view of one profile: usage, accounts, storage, content, sharing, machine, actions. */
export function ProfileDetail({
  install,
  onClose,
  onLaunch,
  resolveName,
  world = "claude",
  onDelete,
}: ProfileDetailProps) {
  // Statistics exist for Claude Desktop data folders only.
  const hasStats = world === "claude";
  const { loading, stats, loadedAt } = useProfileStats(install.id, hasStats);
  useTick(1000);
  const running = install.is_running;
  const plan = stats ? planInference(stats.tokens_today) : null;

  return (
    <div className="sheet-slide flex h-full w-80 flex-col border-l border-border/60">
      <header
        className={cn("relative flex shrink-0 flex-col gap-1 border-b px-4 pb-3 pt-3.5", running && "bg-primary/4")}
      >
        <div
          className={cn(
            "flex items-center gap-1.5 pr-8 text-[10px] font-medium uppercase tracking-[0.14em]",
            "text-muted-foreground",
          )}
        >
          <Monitor className="h-3 w-3 shrink-0" aria-hidden="true" />
          {isDefault(install) ? "Default Desktop" : "Profile"}
          {running && (
            <span
              className={cn(
                "ml-1 flex items-center gap-1 rounded-full bg-primary/12 px-1.5 py-px text-[9px] tracking-wider",
                "text-primary",
              )}
            >
              <span className="relative flex h-1.5 w-1.5">
                <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-primary opacity-60" />
                <span className="relative inline-flex h-1.5 w-1.5 rounded-full bg-primary" />
              </span>
              live
            </span>
          )}
        </div>
        <div className="flex min-w-0 items-center gap-2 pr-6">
          <h2 title={install.name} className="min-w-0 truncate font-display text-lg leading-tight">
            {install.name}
          </h2>
          {plan && (
            <span
              className={cn(
                "shrink-0 rounded-sm px-1.5 text-[9px] font-medium uppercase leading-4 tracking-wider",
                plan.tone === "high" ? "bg-primary/12 text-primary" : "bg-muted text-muted-foreground",
              )}
            >
              {plan.label}
            </span>
          )}
        </div>
        {loadedAt > 0 && (
          <p className="text-[10px] text-muted-foreground">
            {running ? "Active · " : ""}Updated {formatRelativeTime(loadedAt)}
          </p>
        )}
        <Button
          variant="ghost"
          size="icon"
          className="absolute right-2 top-2 h-7 w-7"
          aria-label="Close details"
          onClick={onClose}
        >
          <X />
        </Button>
      </header>

      <div className="scrollbar-thin flex min-h-0 flex-1 flex-col gap-5 overflow-y-auto px-4 py-4">
        {hasStats && loading && !stats && (
          <p role="status" className="flex items-center gap-2 text-[12px] text-muted-foreground">
            <LoaderCircle className="h-3.5 w-3.5 animate-spin" aria-hidden="true" />
            Reading profile state…
          </p>
        )}
        {hasStats && !loading && !stats && (
          <p className="text-[12px] text-muted-foreground">Could not read this profile's stats.</p>
        )}
        {!hasStats && (
          <p className="text-[12px] text-muted-foreground">
            Usage and account figures are read for Claude Desktop profiles only.
          </p>
        )}
        {stats && <StatsBody stats={stats} resolveName={resolveName} />}
        {(stats || !hasStats) && <Actions install={install} onLaunch={() => onLaunch(install)} />}
      </div>

      {onDelete && (
        <div className="shrink-0 border-t px-2 py-1.5">
          <DeleteProfileButton
            name={deleteDialogName(install, world)}
            kind={install.kind}
            isRunning={running}
            world={world}
            busy={false}
            onDelete={onDelete}
          />
        </div>
      )}
    </div>
  );
}
