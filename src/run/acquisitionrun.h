#pragma once

#include "driving/browser.h"
#include "driving/pagesteps.h"
#include "driving/requestgate.h"
#include "extraction/csvoutput.h"
#include "run/progressrecords.h"
#include "run/startdecision.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// The conditions in the window, or on the command line, when a run is asked for.
struct RunRequest
{
    CsvMode mode = CsvMode::Lawyer;
    QStringList classNames;    // the member-class items
    QList<int> checkedClasses; // their checked indexes
    QString areaPrefix;        // the chosen prefecture, empty for all prefectures
    QStringList checkedAreas;  // the checked area items, as listed
    int sortIndex = 0;         // checked output order, -1 when none
    int startEntry = 0;        // start position, 0 for the first page
    CsvEncoding encoding = CsvEncoding::CodePage932; // of a new file; a continued one keeps its own
};

// The conditions a run takes from a request.
RunConditions ConditionsOf(const RunRequest &request, const QUrl &origin);


// Why a run that was decided did not start: its file.
enum class StartProblem {
    None,
    FileInUse,           // the chosen file exists and cannot be replaced
    FileIsFolder,        // the chosen path names a folder
    FileNotCreated,      // the chosen file cannot be made
    // The file of the interrupted run cannot be continued, and is left as it is:
    InterruptedFileGone,     // it is not there
    InterruptedFileReplaced, // another file, or a link, is in its place
    InterruptedFileChanged,  // its lines differ from what the run wrote
    InterruptedFileReadOnly, // it was made read-only
    InterruptedFileUnopened, // the system refuses it (the reason says why)
};

// Where a run stands, for whoever shows it.
struct RunProgress
{
    RunStatus status;     // of the combination's result list; empty until it is searched
    int combination = 0;  // 1-based, of combinations
    int combinations = 0;
};

// How a run ended, for whoever tells the user.
struct RunReport
{
    RunOutcome outcome = RunOutcome::Completed;
    QString path;             // the output file
    qint64 linesWritten = 0;  // data lines in the file, the header apart
    int unreadPages = 0;
    bool listChanged = false; // a continued run found the directory's list changed
    // The searches whose entries written, not read and passed over do not add
    // up to the count the directory announced, or whose list moved meanwhile.
    QList<SearchTally> searchesNotWhole;

    // Every search's entries add up to the count the directory announced.
    bool countsAgree() const { return searchesNotWhole.isEmpty(); }
    // Went to the end with every entry of the directory's lists: a collection
    // to compare with another.
    bool whole() const { return outcome == RunOutcome::Completed && unreadPages == 0 && countsAgree() && !listChanged; }
    QString unreadListPath;   // the addresses of the pages not read, one a line, when a completed run has any
    QString unreadListError;  // why that list could not be written, when it could not
    QString errorReason;      // why the file could not be written, when it could not
    PageFailure lastFailure;  // NoResponse: the last page that failed, and how
    // The progress record stays: the same conditions continue the run, or
    // (completed with pages not read) read those pages in their place.
    bool recordKept = false;
    QDateTime resumeAfter;    // AskedToWait: when the directory may be asked again
};

// One acquisition run at a time: its start, stop and end, the output file and
// the progress record. It asks nothing and says nothing: whoever starts it
// holds the conversation with the user and reads its typed reports.
class AcquisitionRun : public QObject, private RunSink
{
    Q_OBJECT
public:
    AcquisitionRun(BrowserMaker makeBrowsers, const QUrl &origin, QObject *parent = nullptr);
    ~AcquisitionRun() override;

    // What asking for a run of these conditions with this intent does: the
    // one answer both fronts hold their conversation over.
    StartDecision decide(const RunRequest &request, const StartIntent &intent = {}) const;
    // Starts what a decision that may start says: a new run into its file
    // or the interrupted run in its own.
    StartProblem start(const RunRequest &request, const StartDecision &decision);
    // A new run into path, which is replaced; its extension completed to .csv.
    StartProblem startNew(const RunRequest &request, const QString &path);
    // The interrupted run of these conditions, in its own file.
    StartProblem continueInterrupted(const RunRequest &request);

    // The run ends at its next step; asked again, at once.
    void stop();
    // The window is closing: the run ends at once with Closing.
    void stopForClose();
    bool isRunning() const;

    // The output file of the last run started, and why it could not be made
    // or written when it could not.
    QString csvPath() const { return path; }
    QString fileError() const { return csvFile.errorString(); }
    // Where runs record their progress after every detail page, so an
    // interrupted run can be continued; by default nowhere.
    void setProgressRecords(const ProgressRecords &folder);
    const ProgressRecords &progressRecords() const { return records; }
    // The pause between the starts of two requests to the directory, and the
    // step time-out of the page steps, for this and later runs.
    void setPauseMs(int ms);
    void setStepTimeoutMs(int ms);
    // How the run waits when the directory answers busy (see PageSteps::setBusyWaits).
    void setBusyWaits(int firstBackoffMs, int longestMs);
    // The page steps once the browsers exist, else null.
    const PageSteps *pageSteps() const { return steps.get(); }
    // The one way out of the run's pages to the directory.
    const RequestGate &requestGate() const { return gate; }

signals:
    // The file is open and the first search under way.
    void started(const RunProgress &progress);
    void advanced(const RunProgress &progress);
    // Exactly once per run started.
    void finished(const RunReport &report);
    // The progress record could not be written: an interruption could not be
    // continued. Once per run; the run goes on.
    void recordNotWritten(const QString &path, const QString &reason);

private:
    void showStatus(const RunStatus &status) override;
    void combinationStarted() override;
    bool writeRow(const QStringList &values) override;
    void pageUnread(const RunPosition &before, const QString &address) override;
    void searchEnded(const SearchTally &tally) override;
    void progressed(const RunPosition &position) override;
    void FinishRun(RunOutcome outcome) override;
    // from: where the run goes on from, with what it found before;
    // changedBefore: an earlier continuation found the list changed.
    void begin(RunConditions conditions, const ProgressRecord::Point &from, bool changedBefore = false);
    bool listChanged() const;
    void writeRecord();
    void removeProgressRecord();

    PageSteps &pageStepsMade();

    BrowserMaker makeBrowsers;
    RequestGate gate;
    std::unique_ptr<PageSteps> steps;
    int stepTimeoutMs = 60000;
    std::optional<std::pair<int, int>> busyWaits;
    QUrl origin;
    CsvFile csvFile;
    QString path;
    ProgressRecords records;
    QString progressPath; // the record of the run under way
    ProgressRecord record;
    bool recordRefused = false; // told once per run
    QStringList unreadAddresses;
    RunProgress current;
};

Q_DECLARE_METATYPE(RunProgress)
Q_DECLARE_METATYPE(RunReport)
