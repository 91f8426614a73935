import { useCallback, useState } from "react";
import { FeedbackModal } from "./components/FeedbackModal";
import { ContentLibraryPage } from "./components/library/ContentLibraryPage";
import { Toolbar } from "./components/Toolbar";
import { UpdateBanner } from "./components/UpdateBanner";
import { TooltipProvider } from "./components/ui/tooltip";
import { useUpdater } from "./hooks/useUpdater";

/** How long the pointer rests on a trigger before its tooltip opens. */
const TOOLTIP_DELAY_MS = 200;

export default function App() {
  // Raising the counter remounts the library page, which reloads everything.
  const [refresh, setRefresh] = useState(0);
  const [_backupsOpen, setBackupsOpen] = useState(false);
  const [feedbackOpen, setFeedbackOpen] = useState(false);
  const updater = useUpdater();

  const reload = useCallback(() => setRefresh((n) => n + 1), []);

  return (
    <TooltipProvider delayDuration={TOOLTIP_DELAY_MS}>
      <div className="flex h-full flex-col">
        <Toolbar
          onRefresh={reload}
          onOpenBackups={() => setBackupsOpen(true)}
          onOpenFeedback={() => setFeedbackOpen(true)}
          onCheckUpdate={updater.checkForUpdate}
          updateChecking={updater.phase === "checking"}
        />
        <UpdateBanner
          update={updater.update}
          phase={updater.phase}
          pct={updater.pct}
          err={updater.err}
          install={updater.install}
          dismiss={updater.dismiss}
        />
        {/* Keyed by the refresh counter; it shows the toast list itself. */}
        <ContentLibraryPage key={refresh} />
      </div>
      {/* The backups dialog mounts here: open={backupsOpen}, onClose closing
          it, onRestored={reload}. */}
      <FeedbackModal open={feedbackOpen} onClose={() => setFeedbackOpen(false)} />
    </TooltipProvider>
  );
}
