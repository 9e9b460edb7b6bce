#pragma once

#include "extraction/csvoutput.h"

#include <QList>
#include <QMetaType>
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
};

// The page step a run is in.
enum RunPhase { rpIdle = 0, rpSearchForm = 1, rpSearchSent = 2, rpSortSent = 3, rpResults = 4 };

// Where a run stands: a combination and how far its result list is done.
struct RunPosition
{
    int ctgrPos = 0;
    int areaPos = 0;
    int entriesDone = 0;  // entries of the combination's result list done, in list order
    QString lastAddress;  // the detail address of the last of them

    bool operator==(const RunPosition &) const = default;
};

// Where the combination's result list stands.
struct RunStatus
{
    QString className;     // the member class, trimmed
    QString area;
    int entriesDone = 0;   // of the combination's result list
    int hitCount = 0;
    int resultPage = 0;    // result pages of the combination taken so far
};

// The user's conditions, taken when the run starts.
struct RunConditions
{
    CsvMode mode = CsvMode::Lawyer;
    QUrl origin;              // scheme and host of the directory
    QList<int> ctgrList;      // member classes, as indexes of the window's class items
    QStringList classNames;   // the member-class items of the window, for the status
    QStringList areaList;     // area texts
    int sortIndex = 0;        // checked output order 0..5, -1 when none is checked
    int startEntry = 0;       // the first combination starts at the page holding this entry; 0 = first page
    std::optional<RunPosition> continueAfter; // an interrupted run goes on after this position
};

Q_DECLARE_METATYPE(RunOutcome)
