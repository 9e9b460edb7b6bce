#pragma once

#include "run/acquisitionrun.h"
#include "run/conditionsfile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// One acquisition as the command line asks for it.
struct CollectOptions
{
    RunRequest request;
    QString output;           // may hold {date}; from the stored OutputFolder when not given
    bool continueRun = false;
    bool continueOld = false; // a record older than ProgressRecords::OldAfterDays is continued too
    bool resume = false;      // continue when --continue would, else a new run
    bool force = false;       // an existing output file is replaced
    // --compare-with: the change list against this file, or against the
    // previous collection (compareWithPrevious), at the end of a whole run.
    QString compareWith;
    bool compareWithPrevious = false;
    // --encoding as given; without it a new file is code page 932 and a
    // continued one keeps its own. The window's last choice does not count.
    std::optional<CsvEncoding> encoding;
};

// Why the command line cannot be followed, in one line for the user.
struct OptionProblem
{
    QString message;
};

// The area names as the window lists them: 0 the prefectures, 1..47 the
// municipalities of that prefecture; no value when the database cannot be read.
using AreaNames = std::function<std::optional<QStringList>(int areaIndex)>;

// Reads the options of "lodorin collect" (without the program and the word
// collect). What they leave out comes from the stored conditions.
std::variant<CollectOptions, OptionProblem> ReadCollectOptions(const QStringList &arguments,
                                                               const std::optional<Conditions> &stored,
                                                               const AreaNames &areaNames);

// The text of --help, with the exit codes.
QString CollectHelp();
