#pragma once

#include "changes/comparefiles.h"
#include "run/acquisitionrun.h"

#include <QString>

#include <optional>

// The change list at the end of a run: its collection against the one before.

// 弁護士リスト_2026-05-01.csv → 弁護士リスト_2026-05-01_変更.csv, beside it.
QString ChangeListBeside(const QString &later);

// The collection before the one in path: in its folder, the newest file named
// as it is but for an earlier date (DatedName). A file that an interrupted
// run's record names is passed over: it lacks entries. None when the name
// carries no date or no such file is there.
std::optional<QString> PreviousCollection(const QString &path, const ProgressRecords &records);

// What became of the change list a run's end asked for.
struct RunChanges
{
    enum class Kind {
        Written,    // beside the run's file, with the counts in written
        NotWhole,   // the run is not whole: a list would show what it lacks as 抹消
        NoPrevious, // no earlier collection to compare with
        Failed,     // the comparison refused, or the list could not be written: problem
    };
    Kind kind = Kind::NoPrevious;
    QString earlier;        // the collection compared with
    CompareSuccess written; // Written
    QString problem;        // Failed, in the user's words
};

// The change list from earlier (a file; empty: the run's previous
// collection) to the run's file, beside it, only when the run is whole. An
// existing list is replaced only when replace says so.
RunChanges ChangesAfterRun(const RunReport &report, const QString &earlier, const ProgressRecords &records,
                           bool replace);
