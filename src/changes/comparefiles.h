#pragma once

#include "extraction/csvoutput.h"
#include "run/progressrecords.h"

#include <QString>
#include <QStringList>

#include <variant>

// Two collections of the directory compared into a change list, for the
// command line and a dialog alike: paths in, counts or one message out.
struct CompareRequest
{
    QString earlier;
    QString later;
    QString output;
    // The records of interrupted runs (ConditionsFiles::progressRecords());
    // nowhere to heed none.
    ProgressRecords interruptedRuns;
    // An existing file at output is replaced only when asked: --force, or the user's Yes.
    bool replace = false;
};

struct CompareSuccess
{
    CsvMode mode = CsvMode::Lawyer;
    int added = 0;
    int removed = 0;
    int changed = 0; // entries, not lines: one entry may change several columns
    QString output; // absolute path of the change list written
    QStringList notes; // for the user: repeated lines left out, a file read as UTF-8 without its mark

    // "新規 2件、抹消 1件、変更 3件"
    QString counts() const;
};

struct CompareFailure
{
    enum class Kind {
        BadInput, // an input file cannot be compared: missing, unreadable, not Lodorin's,
                  // damaged, of an interrupted run, the other category, the same file twice
        OutputIsInput, // the change list would replace a file to compare
        OutputIsFolder, // output names a folder, not a file
        OutputExists, // output is there and replacing it was not asked for
        OutputOfInterruptedRun, // output is the file of an interrupted run: never replaced
        WriteFailed, // the change list cannot be written
    };
    Kind kind = Kind::BadInput;
    QString message; // Japanese, naming the file and, where there is one, the line
};

using CompareResult = std::variant<CompareSuccess, CompareFailure>;

// Reads both files, compares them and writes the change list whole, in the
// later file's encoding and line ends. On any failure nothing is written and
// an existing file at output stays as it was; the output is checked before
// either file is read.
// A file that a progress record names is refused as an input: its run has not
// read every entry yet, so whatever it lacks would show as 新規 or 抹消. As
// the output it is refused even when replacing is asked for: the run could
// not be continued.
CompareResult CompareFiles(const CompareRequest &request);
