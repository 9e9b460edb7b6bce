#pragma once

#include "run/runwindow.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// What a run shows, on standard error. On a terminal one line redrawn in
// place: the status text, a bar, entries per minute and the time left at the
// polite pace of one page a second. Elsewhere one plain line per result page.
class TerminalProgress : public RunWindow
{
public:
    explicit TerminalProgress(std::FILE *stream = stderr);

    // Ends the redrawn line, so what follows starts on a line of its own.
    void endLine();

    void showRunning(const QString &status) override;
    void restoreCursor() override {}
    void showIdle() override {}
    void showStatus(const RunStatus &status) override;
    // The status line says where the run is; the number tells the combination.
    void showProgress(int combination, int) override { this->combination = combination; }
    void beep() override {}
    void flash() override {}
    void openFile(const QString &) override {}

    // The line of a status, bar and figures included; width is the bar's.
    static QString progressLine(const RunStatus &status, double entriesPerMinute, int width = 20);

private:
    void print(const QString &line, bool inPlace);

    std::FILE *stream;
    bool terminal;
    bool lineOpen = false;
    QElapsedTimer clock;
    int entriesRead = 0;    // by this process, for the rate
    int combination = 0;
    int lastCombination = -1; // of the last status shown
    RunStatus last;
};
