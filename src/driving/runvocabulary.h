#pragma once

#include "extraction/csvoutput.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

// How a run ended; the values are the program's long-standing outcome codes.
enum class RunOutcome {
    Completed = 0,
    Cancelled = 2,
    Closing = 5,   // the window is closing
    NoResponse = 7,
    WriteFailed = 8,
    Challenge = 9, // the directory put up its access check
    ListNotFollowed = 10, // a result list led off the directory or back to itself
    AskedToWait = 13,     // the directory asked for a longer rest than a run waits
};

// How the entries of one search (a member class and an area) were accounted
// for. The search came out whole when every entry the directory announced was
// written, not read, or before the start position, and its list held still.
struct SearchCount
{
    int hits = 0;        // the count the directory announced first
    int hitsLater = 0;   // another count a later result page announced; 0 while none did
    int written = 0;     // entries written, each once
    int unread = 0;      // detail pages given up
    int passedOver = 0;  // entries on the result pages before the start position
    int seenTwice = 0;   // entries listed again, or whose number was written already

    bool whole() const { return hitsLater == 0 && seenTwice == 0 && written + unread + passedOver == hits; }
    bool operator==(const SearchCount &) const = default;
};

// One search that ended, as the user names it.
struct SearchTally
{
    QString className; // the member class, trimmed
    QString area;
    SearchCount count;

    bool operator==(const SearchTally &) const = default;
};

// Where a run stands: a combination and how far its result list is done.
struct RunPosition
{
    int classIndex = 0;
    int areaPos = 0;
    int entriesDone = 0;  // entries of the combination's result list done, in list order
    QString lastAddress;  // the detail address of the last of them
    SearchCount count;    // of the combination's search so far

    bool operator==(const RunPosition &) const = default;
};

// The last page that failed, and how: what a run that had no response says.
struct PageFailure
{
    QString address;
    int status = 0;        // HTTP status, or the browser's negative error; 0 when it timed out
    bool timedOut = false; // no answer within the step time-out
};

// Where the combination's result list stands.
struct RunStatus
{
    QString className;     // the member class, trimmed
    QString area;
    int entriesDone = 0;   // of the combination's result list
    int hitCount = 0;
    int resultPage = 0;    // result pages of the combination taken so far
    qint64 waitSeconds = 0; // > 0 while the run waits as the directory asked
};

// The user's conditions, taken when the run starts.
struct RunConditions
{
    CsvMode mode = CsvMode::Lawyer;
    QUrl origin;              // scheme and host of the directory
    QList<int> classList;      // member classes, as indexes of the window's class items
    QStringList classNames;   // the member-class items of the window, for the status
    QStringList areaList;     // area texts
    int sortIndex = 0;        // checked output order 0..5, -1 when none is checked
    int startEntry = 0;       // the first combination starts at the page holding this entry; 0 = first page
    std::optional<RunPosition> continueAfter; // an interrupted run goes on after this position
    QSet<QString> numbersWritten; // the entries its file holds of that position's search
};

Q_DECLARE_METATYPE(RunOutcome)
