#pragma once

#include "run/acquisitionrun.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// What a run shows, on standard error. On a terminal that can redraw, one line
// redrawn in place: the status, a bar, entries per minute and the time left at
// the polite pace of one page a second. On a terminal that cannot (TERM empty
// or "dumb") and elsewhere, one plain line per result page. On any terminal
// the lines fit its width; a pipe or a log file gets them whole.
class TerminalProgress
{
public:
    explicit TerminalProgress(std::FILE *stream = stderr);

    void started(const RunProgress &progress);
    void advanced(const RunProgress &progress);
    // Ends the redrawn line, so what follows starts on a line of its own.
    void endLine();

    // The line of a status, bar and figures included, at most maxColumns wide
    // (0: no limit). What gives way, in turn: the bar narrows, the rate,
    // "取得中..." and the bar go, the area name is shortened, then the class
    // name, then the rest of the status; the time left stays to the last.
    static QString progressLine(const RunStatus &status, double entriesPerMinute, int maxColumns = 0);
    // A message cut to maxColumns: after its last whole sentence that fits, else with "…".
    static QString fitted(const QString &text, int maxColumns);
    // The stream's terminal width: its window size, else $COLUMNS, else 80.
    static int columns(std::FILE *stream);

private:
    void print(const QString &line, bool inPlace);
    // The widest a line may be now; 0 off a terminal.
    int lineRoom() const;

    std::FILE *stream;
    bool terminal;
    bool redraws;
    bool lineOpen = false;
    QElapsedTimer clock;
    int entriesRead = 0;      // by this process, for the rate
    RunProgress last;
};
