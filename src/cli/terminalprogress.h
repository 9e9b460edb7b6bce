#pragma once

#include "run/acquisitionrun.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// What a run shows, on standard error. On a terminal one line redrawn in
// place: the status, a bar, entries per minute and the time left at the
// polite pace of one page a second. Elsewhere one plain line per result page.
class TerminalProgress
{
public:
    explicit TerminalProgress(std::FILE *stream = stderr);

    void started(const RunProgress &progress);
    void advanced(const RunProgress &progress);
    // Ends the redrawn line, so what follows starts on a line of its own.
    void endLine();

    // The line of a status, bar and figures included; width is the bar's.
    static QString progressLine(const RunStatus &status, double entriesPerMinute, int width = 20);

private:
    void print(const QString &line, bool inPlace);

    std::FILE *stream;
    bool terminal;
    bool lineOpen = false;
    QElapsedTimer clock;
    int entriesRead = 0;      // by this process, for the rate
    RunProgress last;
};
