#pragma once

#include <QString>
#include <QStringList>

// Exit codes of "lodorin compare"; 8, 64 and 73 mean what they mean for collect.
enum CompareExit {
    CompareWritten = 0,
    CompareWriteFailed = 8, // the change list cannot be written
    CompareUsage = 64, // the command line cannot be followed, the output among the inputs or a folder included
    CompareBadInput = 65, // an input file cannot be compared; the message names it and the line
    // The output exists and --force was not given, or it is the file of an
    // interrupted run, which even --force does not replace.
    CompareOutputExists = 73,
};

// "lodorin compare EARLIER LATER --output CHANGES [--force]" (arguments without the
// program and the word compare); programFolder as for collect, for the record
// of an interrupted run. Needs an application object; returns the exit code.
int RunCompareCommand(const QStringList &arguments, const QString &programFolder);

// The text of --help.
QString CompareHelp();
