#pragma once

#include "run/acquisitionrun.h"

#include <QObject>

class RunWindow;
class UserDialogs;

// The window's conversation about a run: the questions it asks before one
// starts and when it is stopped, what it shows while the run goes, and what
// it says when it ends. Every text the window says of a run is here or in
// RunTexts, which the command line says too.
class WindowConversation : public QObject
{
    Q_OBJECT
public:
    WindowConversation(AcquisitionRun &run, RunWindow &window, UserDialogs &dialogs, QObject *parent = nullptr);

    // 取得: the checks, the interrupted run to continue or the file to write.
    void start(const RunRequest &request);
    // キャンセル: asks, then stops the run at its next step, or at once when asked before.
    void cancel();

    // Steps of one combination on the progress bar.
    static constexpr int ProgressSteps = 1000;

signals:
    // The user chose this file type in the save dialog: the next dialog offers it first.
    void fileTypeChosen(CsvEncoding encoding);

private:
    bool continueInterrupted(const RunRequest &request, const InterruptedRun &interrupted);
    QString fileProblem(StartProblem problem) const;
    void started(const RunProgress &progress);
    void advanced(const RunProgress &progress);
    void showAdvance(const RunProgress &progress);
    void ended(const RunReport &report);
    void callAttention(const QString &summary, const RunReport &report);

    AcquisitionRun &run;
    RunWindow &window;
    UserDialogs &dialogs;
    CsvMode mode = CsvMode::Lawyer; // of the run started last
    int combinations = 0;
    int shownValue = -1;            // on the progress bar
    QString shownTimeLeft;
    bool stopping = false;          // a confirmed cancel waits for the run's next step
};
