#pragma once

#include "run/progressrecords.h"

#include <QDate>
#include <QString>

#include <optional>

// The file a run writes for the path the user chose: absolute, ".csv"
// completed. A path that ends with "/" or leads to a folder names a folder.
struct OutputFile
{
    QString path;
    bool isFolder = false;
};
OutputFile OutputFileOf(const QString &chosenPath);

// The interrupted run of the conditions asked for, as the fronts tell of it.
struct InterruptedRun
{
    ProgressRecord record;
    qint64 linesRecorded = -1; // data lines of its file up to the record; -1 when the file is gone or shorter
    bool old = false;          // last written longer ago than ProgressRecords::OldAfterDays
};

// What the user said of the run's file when asking for a run.
struct StartIntent
{
    // The file chosen; empty while the window has not asked for one yet. It
    // may hold {date} (DatedName): a new run writes it with startDate, and
    // the interrupted run it names is the one that started on any day.
    QString output;
    bool continueRun = false; // continue the interrupted run of these conditions ...
    bool continueOld = false; // ... even when its record is old
    bool replace = false;     // a new run may replace an existing file
    std::optional<CsvEncoding> encoding; // asked for in so many words
    // Continue the interrupted run when continueRun would, else start a new
    // run: one command that does the right thing for an unattended job.
    bool continueWhenPossible = false;
    QDate startDate;          // for {date}; today when not given
};

// Why a run does not start.
enum class StartRefusal {
    None,
    NoClass,               // no member class checked
    NoArea,                // no area checked
    RecordDamaged,         // what stands in the place of these conditions' record is none
    OutputIsFolder,        // the chosen path names a folder
    NothingToContinue,     // continuing asked for, and no run of these conditions was interrupted
    NotTheInterruptedFile, // continuing asked for into another file than the run's own
    OtherEncoding,         // continuing asked for in another encoding than its file's
    RecordOld,             // continuing asked for, and the record is old
    OutputExists,          // a new run asked for into an existing file not to be replaced
};

// What starting a run of these conditions with this intent does: a new run,
// the interrupted run continued, or nothing, for a reason.
struct StartDecision
{
    StartRefusal refusal = StartRefusal::None;
    bool continues = false;   // the interrupted run goes on, else a new run starts
    // Continuing when possible: why the interrupted run does not go on, and a new run starts.
    StartRefusal notContinued = StartRefusal::None;
    OutputFile output;        // of the intent, {date} filled, when it named one; continuing, the run's own
    std::optional<InterruptedRun> interrupted; // of these conditions
    std::optional<DamagedRecord> damaged;      // for RecordDamaged

    bool mayStart() const { return refusal == StartRefusal::None; }
};

StartDecision DecideStart(const ProgressRecords &records, const RunConditions &conditions, const StartIntent &intent);
