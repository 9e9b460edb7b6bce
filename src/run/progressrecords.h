#pragma once

#include "run/progressrecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What stands in the place of a record and is none: a record cut short, a
// link, a folder, a FIFO. Left as it is: neither continued nor replaced.
struct DamagedRecord
{
    QString path;
    QString damage; // what is there, in the user's words
};

// The record of a set of conditions as it stands: a record, something
// damaged in its place, or neither.
struct RecordLookup
{
    std::optional<ProgressRecord> record;
    std::optional<DamagedRecord> damaged;
};

// The records of interrupted runs, one for each set of conditions, in a folder
// of their own: starting other work forgets none of them. The window, the
// command line and the comparison all find records here.
class ProgressRecords
{
public:
    // A record not written for this long belongs to an earlier collection:
    // longer than any pause in one (a holiday week, days of the access check),
    // shorter than the month between two collections.
    static constexpr int OldAfterDays = 30;

    ProgressRecords() = default; // nowhere: nothing is recorded or found
    // folder: where the records live.
    explicit ProgressRecords(const QString &folder);

    bool isNowhere() const { return folder.isEmpty(); }
    // The record file of a run of these conditions.
    QString pathFor(const RunConditions &conditions) const;
    // The record of a run of these conditions, if there is one.
    std::optional<ProgressRecord> find(const RunConditions &conditions) const;
    // Both at one reading of the record's place.
    RecordLookup lookup(const RunConditions &conditions) const;
    // What stands in the place of the record of these conditions, when that is no record.
    std::optional<DamagedRecord> damaged(const RunConditions &conditions) const;
    // Every record there is, in no particular order.
    QList<ProgressRecord> all() const;

    // Whether a record was last written longer ago than OldAfterDays.
    static bool isOld(const ProgressRecord &record, const QDateTime &now = QDateTime::currentDateTime());

private:
    QString folder;
};

// The data lines the record counts in its file, the header apart; -1 when the
// file is gone or shorter than recorded.
qint64 RecordedLines(const ProgressRecord &record);
