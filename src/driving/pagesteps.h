#pragma once

#include "driving/runclock.h"
#include "driving/runvocabulary.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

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

// Where a run's walk stands: one row of the table in pagesteps.cpp at a time.
namespace Walk {

// A page step: a page of the walk loads, or its text is read, and the run awaits that.
enum class Step {
    SearchForm,     // the search form loads
    SearchFormText, // its text is read
    SearchSent,     // the form went out: the first result page loads
    SortSent,       // the first result page loads again, in the chosen order
    ResultPage,     // a later result page loads, or one asked for again
    ResultText,     // a result page's text is read
    DetailPage,     // a detail page loads
    DetailText,     // its text is read
};

// No run has started.
struct Idle
{
    bool operator==(const Idle &) const = default;
};
// At a page step.
struct At
{
    Step step;
    bool operator==(const At &) const = default;
};
// Nothing is asked of the directory until its wait is over, then the page
// again (SearchForm, ResultPage or DetailPage).
struct Waiting
{
    Step then;
    qint64 until; // on the run's clock
    bool operator==(const Waiting &) const = default;
};
// A stop was asked for while a text was read (SearchFormText, ResultText or
// DetailText): the run ends once it is.
struct Stopping
{
    Step reading;
    RunOutcome outcome;
    bool operator==(const Stopping &) const = default;
};
struct Finished
{
    RunOutcome outcome;
    bool operator==(const Finished &) const = default;
};

using State = std::variant<Idle, At, Waiting, Stopping, Finished>;

} // namespace Walk

// The page steps of a run as one state machine. The list page shows the
// search form and the result pages, the detail page the detail pages; each
// awaited event of theirs moves the run one step on.
class PageSteps : public QObject
{
    Q_OBJECT
public:
    // The step time-outs and the waits the directory asks for are kept on clock.
    PageSteps(Browser &listPage, Browser &detailPage, RunSink &sink, RunClock &clock, QObject *parent = nullptr);

    // Begins at the search form of the first combination.
    void start(const RunConditions &conditions);
    // The run ends with this outcome at its next step.
    void requestStop(RunOutcome outcome);
    // The run ends with this outcome at once.
    void forceStop(RunOutcome outcome);

    const Walk::State &state() const;
    // Started and not yet finished.
    bool isRunning() const;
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
    // The last page that failed to load or timed out.
    PageFailure lastFailure() const;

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

    // Where the run goes next, decided from what arrived; nowhere: it stays.
    struct Move
    {
        std::optional<Walk::State> to;
        bool nextCombination = false; // to the search form of the next combination
    };

    // What a busy answer of the directory means for the page.
    struct Busy
    {
        bool busy = false;
        bool attempt = true;  // it counts as a failed attempt of the page
        qint64 waitMs = 0;    // before the page is asked for again
        bool tooLong = false; // longer than a run waits
    };

    // Each page of the walk is tried this often in all, failed loads and time-outs
    // alike: a detail page then counts as unread, the search of a combination or
    // a result page ends the run for want of a response. The search form, the
    // search and the first result page are one page here: going back through the
    // form to reach the result page spends its attempts, it does not renew them.
    static constexpr int pageAttempts = 3;

    // A run in which no page is read for this many step time-outs ends.
    static constexpr int watchdogSteps = 10;

    // What the walk has gathered and where it is in the directory's lists.
    struct Run
    {
        int classIndex = 0;
        int areaPos = 0;
        int detailCount = 0;
        QStringList detailList;
        int detailPos = 0;
        QUrl resultPageUrl;      // the result page loaded next, or read, for a retry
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
        int listsNotFollowed = 0;  // result lists that could not be followed to their end
        QList<RunPosition> progress; // to be told once the next step is under way
        int unreadPages = 0;
        int failedAttempts = 0;  // of the page the walk is at: failed loads and time-outs
        int loadStatus = 0;      // of the last page load: 0, or its error status
        QUrl asked;              // the page the step asked for
        PageFailure lastFailure;
        qint64 waitAskedMs = 0;  // too long a wait, which ended the run
    };

    // The one door: every event enters here, is dropped unless awaited, and
    // moves the run on unless a stop was asked for.
    void arrive(Event event, bool success = true, const QString &json = QString());
    bool awaits(Event event) const;
    // The page step the run is at, also when stopping.
    std::optional<Walk::Step> step() const;
    std::optional<Event> awaited() const;
    Move take(Event event, bool success, const QString &json);
    void perform(const Move &move);
    // The one place the run's state changes.
    void enter(const Walk::State &next, bool nextCombination = false);
    void beginStep(Walk::Step step, bool nextCombination);

    static Move moveTo(Walk::Step step);
    static Move finishWith(RunOutcome outcome);
    Move listPageLoaded();
    Move listPageFailed();
    Move pageFailed(const Browser &browser, const std::function<Move()> &givenUp, Walk::Step again);
    Walk::Step listPageAgain() const;
    Move resultsShown();
    Move fillSearchForm(const QString &json);
    Move readResultList(const QString &json);
    bool takeResultPage(const QStringList &lines);
    bool skipToStartEntry();
    bool skipEntriesDone();
    RunPosition position() const;
    Move beginDetailPages();
    bool showsRequestedDetail() const;
    Move detailPageLoaded(bool success);
    Move detailPageFailed();
    Move detailPageGivenUp();
    Move readDetailText(const QString &json);
    Move readDetailPage(const QString &text, const QString &address);
    Move nextDetailPage();
    Move finishResultPage();
    Move nextCombination();
    void endSearch();
    // The member class of the search under way, as the user names it.
    QString className() const;
    Move stepTimedOut();
    Busy heardBusy(const Browser &browser) const;
    Move waitThen(qint64 ms, Walk::Step then);
    void waitTick();
    void showRunStatus();
    void tellProgress();
    // The page the walk is at changes: its attempts begin.
    void beginPage();
    // One more attempt of the page failed; false when it has none left.
    bool attemptLeft();

    Browser &listPage;
    Browser &detailPage;
    RunSink &sink;
    RunClock &clock;
    RunConditions conditions;
    Walk::State walk;
    Run run;
    std::unique_ptr<ClockTimer> stepTimer;
    std::unique_ptr<ClockTimer> watchdog; // restarted by every page read
    std::unique_ptr<ClockTimer> waitTimer; // while waiting: ticks at most a minute apart, for the status
    int stepTimeoutMs = 60000;
    int firstBackoffMs = 30000;
    int longestWaitMs = 15 * 60000;
};
