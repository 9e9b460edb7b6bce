#pragma once

#include "driving/browser.h"

#include <QStringList>
#include <QUrl>

#include <functional>

// Exit codes of "lodorin collect".
enum CollectExit {
    ExitCompleted = 0,
    ExitFailed = 1,      // another copy runs, or the program cannot start
    ExitStopped = 2,     // SIGINT or SIGTERM
    ExitNoResponse = 7,
    ExitWriteFailed = 8,
    ExitChallenge = 9,   // the directory's access check is up
    ExitListNotFollowed = 10, // a result list led off the directory or back to itself
    // Completed, but not whole: detail pages not read (--continue reads them),
    // or a search's entries do not add up to the count the directory announced,
    // or a continued run found the directory's list changed while it was away.
    ExitPagesUnread = 11,
    ExitListChanged = 12,
    ExitAskedToWait = 13, // the directory asked for a longer rest than a run waits: --continue after it
    ExitUsage = 64,      // the command line cannot be followed
    ExitRecordDamaged = 65, // what stands in the place of the record is none: left as it is
    ExitNothingToContinue = 66,
    ExitCannotContinue = 67, // the interrupted run's file is not as it was left: nothing was written
    ExitRecordOld = 68,      // the interrupted run's record is old: --continue-old continues it
    ExitOutputExists = 73,   // the output file exists: --force replaces it
};

// The browsers of the command's run, for the directory at origin. They are
// made only when the run first needs them.
using CollectBrowsers = std::function<BrowserMaker(const QUrl &origin)>;

// One acquisition without a window, as "lodorin collect" with these options
// asks; programFolder holds db/. Needs the application object; returns the exit code.
int RunCollectCommand(const QStringList &arguments, const QString &programFolder, const CollectBrowsers &browsers);
