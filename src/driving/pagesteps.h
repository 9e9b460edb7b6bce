#pragma once

#include "driving/runvocabulary.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class Browser;

// What the page steps report to whoever owns the run.
class RunSink
{
public:
    virtual ~RunSink() = default;
    virtual void showStatus(const RunStatus &status) = 0;
    virtual void combinationStarted() = 0;                // every combination after the first
    // After every detail page and at every combination's start, once the next
    // step is under way (during the pause): how far the run is.
    virtual void progressed(const RunPosition &position) = 0;
    virtual bool writeRow(const QStringList &values) = 0; // false: the file refused the line
    // A detail page given up, with where the run stood before it: a
    // continuation goes on from there to read it in its place.
    virtual void pageUnread(const RunPosition &before, const QString &address) = 0;
    // A search's result list was gone through: how its entries were accounted for.
    virtual void searchEnded(const SearchTally &tally) = 0;
    virtual void FinishRun(RunOutcome outcome) = 0;       // the run's end, exactly once per run
};

// The page steps of a run as one state machine. The list browser (webBrowser1)
// shows the search form and the result pages, the detail browser (webBrowser2)
// the detail pages; each awaited event of theirs moves the run one step on.
//
// Names follow the program's long-standing handlers: webBrowser1NavigationCompleted
// is the list browser's load report, and the ScriptResult handlers receive a
// script's result (ExecuteScript events elsewhere).
class PageSteps : public QObject
{
    Q_OBJECT
public:
    PageSteps(Browser &webBrowser1, Browser &webBrowser2, RunSink &sink, QObject *parent = nullptr);

    // Begins at the search form of the first combination.
    void start(const RunConditions &conditions);
    // The run ends with this outcome at its next step.
    void requestStop(RunOutcome outcome);
    // The run ends with this outcome at once.
    void forceStop(RunOutcome outcome);

    bool isRunning() const;
    std::optional<RunOutcome> stopState() const;
    RunPhase runPhase() const;
    // Detail pages of this run that could not be read.
    int unreadPages() const;
    // A continued run found its last entry elsewhere in the result list, or not at all.
    bool listChangedSinceInterruption() const;

    // How long a page step may wait for its browser before the page counts
    // as failed; a run in which no page is read for ten times as long ends
    // for want of a response, whatever keeps it busy.
    void setStepTimeoutMs(int ms);
    // The directory answers busy (HTTP 503 or 429): a wait it asks for is kept
    // when no longer than longestMs (the run ends as AskedToWait otherwise);
    // without one, a 429, or a busy answer whose wait could not be seen,
    // backs off firstBackoffMs, then twice as long, within the page's attempts.
    void setBusyWaits(int firstBackoffMs, int longestMs);
    // The wait the directory asked for when the run ended as AskedToWait.
    qint64 waitAskedMs() const;

private:
    // The events a run waits for, one at a time; anything else is dropped.
    enum class Event {
        ListPageLoaded,
        ListPageRefused,
        ListText,
        ListPageOverran,
        DetailPageLoaded,
        DetailText,
        DetailPageOverran,
        StepTimedOut
    };

    // The next thing a run does, decided from what arrived.
    struct Move
    {
        enum Kind { Stay, ListText, DetailText, SubmitSearch, LoadList, LoadDetail, SearchForm, Wait, Finish };
        Kind kind = Stay;
        QUrl url;                 // LoadList
        QStringList scripts;      // SubmitSearch
        bool nextCombination = false; // SearchForm
        qint64 waitMs = 0;            // Wait
        RunOutcome outcome = RunOutcome::Completed;
    };

    // What a busy answer of the directory means for the page.
    struct Busy
    {
        bool busy = false;
        bool attempt = true;  // it counts as a failed attempt of the page
        qint64 waitMs = 0;    // before the page is asked for again
        bool tooLong = false; // longer than a run waits
    };

    struct Run
    {
        RunPhase runPhase = rpIdle;
        std::optional<RunOutcome> stopState;
        int ctgrPos = 0;
        int areaPos = 0;
        int detailCount = 0;
        QStringList detailList;
        int detailPos = 0;
        QUrl resultPageUrl;      // the result page being read, for a retry
        QUrl nextResultPage;     // empty on the last result page
        QList<QUrl> readResultPages; // of this combination: a link back to one of them ends the list
        QSet<QString> listedDetails; // of this combination: each is read once
        QSet<QString> numbersWritten; // of this combination: each entry is written once
        SearchCount count;       // of this combination's search
        QString lastAddressBeforePage; // the entry done just before this page's first
        int skipUntilEntry = 0;  // > 0 while result pages before the start position are passed
        int entriesBeforePage = 0; // entries of the combination's list on the pages before this one
        int entriesListed = 0;     // entries of the combination's list on the pages taken so far
        int entriesShown = 0;      // entries the result pages showed, listed before or not
        std::optional<RunPosition> continueAfter; // until the page holding that entry is found
        bool listChanged = false;
        bool listNotFollowed = false; // a result list that could not be followed to its end
        QList<RunPosition> progress; // to be told once the next step is under way
        int unreadPages = 0;
        std::optional<Event> awaited;
        int failedAttempts = 0;  // of the page the walk is at: failed loads and time-outs
        int loadStatus = 0;      // of the last page load: 0, or its error status
        std::optional<Move> afterWait; // while the run waits as the directory asked
        QDeadlineTimer waitEnds;
        qint64 waitAskedMs = 0;  // too long a wait, which ended the run
    };

    // The one door: every event enters here, is dropped unless awaited, and
    // moves the run on unless a stop was asked for.
    void arrive(Event event, bool success = true, const QString &json = QString());
    bool awaits(Event event) const;
    Move take(Event event, bool success, const QString &json);
    void perform(const Move &move);

    static Move FinishWith(RunOutcome outcome);
    Move webBrowser1NavigationCompleted();
    Move ListPageFailed();
    Move PageFailed(const Browser &browser, const std::function<Move()> &givenUp, const std::function<Move()> &again);
    Move ListPageAgain();
    Move ResultsShown();
    Move FillSearchForm(const QString &json);
    Move ReadResultList(const QString &json);
    bool TakeResultPage(const QStringList &lines);
    bool SkipToStartEntry();
    bool SkipEntriesDone();
    RunPosition position() const;
    Move BeginDetailPages();
    bool ShowsRequestedDetail() const;
    Move webBrowser2NavigationCompleted(bool success);
    Move DetailPageFailed();
    Move DetailPageGivenUp();
    Move webBrowser2ScriptResult(const QString &json);
    Move ReadDetailPage(const QString &text, const QString &address);
    Move NextDetailPage();
    Move FinishResultPage();
    Move NextCombination();
    void EndSearch();
    // The member class of the search under way, as the user names it.
    QString ClassName() const;
    Move StepTimedOut();
    Busy HeardBusy(const Browser &browser) const;
    Move WaitThen(qint64 ms, const Move &next);
    void WaitTick();
    void ShowRunStatus();
    void FinishRun(RunOutcome outcome);

    void tellProgress();
    void runPageText(Browser &browser, Event result);
    void await(Event event);
    bool awaitsPageLoad() const;
    // The page the walk is at changes: its attempts begin.
    void beginPage();
    // One more attempt of the page failed; false when it has none left.
    bool attemptLeft();

    Browser &webBrowser1;
    Browser &webBrowser2;
    RunSink &sink;
    RunConditions conditions;
    Run run;
    bool running = false;
    QTimer stepTimer;
    QTimer watchdog; // restarted by every page read
    QTimer waitTimer; // while waiting: ticks at most a minute apart, for the status
    int firstBackoffMs = 30000;
    int longestWaitMs = 15 * 60000;
};
