#pragma once

#include "driving/pagesteps.h"
#include "driving/requestgate.h"
#include "run/progressrecord.h"
#include "extraction/csvoutput.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class Browser;
class RunWindow;
class UserDialogs;

// The conditions in the window when the start button is pressed.
struct RunRequest
{
    CsvMode mode = CsvMode::Lawyer;
    QStringList classNames;    // the member-class items
    QList<int> checkedClasses; // their checked indexes
    QString areaPrefix;        // the chosen prefecture, empty for all prefectures
    QStringList checkedAreas;  // the checked area items, as listed
    int sortIndex = 0;         // checked output order, -1 when none
    int startEntry = 0;        // start position, 0 for the first page
};

// The conditions a run takes from a request.
RunConditions ConditionsOf(const RunRequest &request, const QUrl &origin);

// The run's list and detail browsers, made when a run first passes its checks,
// both sending through the gate given. Whoever makes them owns them; they
// outlive the run.
using BrowserMaker = std::function<std::pair<Browser *, Browser *>(RequestGate &gate)>;

// One acquisition run at a time: its start, cancel and finish, and the
// output file. The page steps carry the run in between.
class AcquisitionRun : public QObject, private RunSink
{
    Q_OBJECT
public:
    AcquisitionRun(BrowserMaker makeBrowsers, RunWindow &window, UserDialogs &dialogs, const QUrl &origin,
                   QObject *parent = nullptr);
    ~AcquisitionRun() override;

    void btnActionClick(const RunRequest &request);
    void btnCancelClick();
    // The window is closing: the run ends at once, the file is closed, nothing is said.
    void stopForClose();
    bool isRunning() const;
    // Detail pages of the last run that could not be read.
    int unreadPages() const;

    QString csvPath() const { return path; }
    // Where the run records its progress after every detail page, so an
    // interrupted run can be continued; empty: nowhere.
    void setProgressRecordPath(const QString &recordPath);
    // The pause between the starts of two requests to the directory, and the
    // step time-out of the page steps, for this and later runs.
    void setPauseMs(int ms);
    void setStepTimeoutMs(int ms);
    // The page steps once the browsers exist, else null.
    const PageSteps *pageSteps() const { return steps.get(); }

signals:
    void finished(RunOutcome outcome);

private:
    void showStatus(const RunStatus &status) override;
    void combinationStarted() override;
    bool writeRow(const QStringList &values) override;
    void progressed(const RunPosition &position) override;
    bool continueInterruptedRun(RunConditions &conditions);
    bool openNewFile(const RunRequest &request);
    void runFinished(RunOutcome outcome) override;
    void FinishRun(RunOutcome outcome);
    QString endNotes() const;
    void removeProgressRecord();

    PageSteps &pageStepsMade();

    BrowserMaker makeBrowsers;
    RequestGate gate;
    std::unique_ptr<PageSteps> steps;
    int stepTimeoutMs = 60000;
    RunWindow &window;
    UserDialogs &dialogs;
    QUrl origin;
    CsvFile csvFile;
    QString path;
    QString progressPath;
    ProgressRecord record;
    bool rowWritten = false;
    int combinations = 0;
    int progress = 0;
};
