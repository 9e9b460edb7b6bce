#include "driving/pagesteps.h"

#include "driving/browser.h"
#include "driving/directorypages.h"
#include "extraction/texthelpers.h"

#include <algorithm>
#include <utility>

// The state machine on one screen. Each awaited event, in the state the run
// is in, decides the next Move (take); perform enters the state it leads to,
// and entering a page step sends what it awaits. An event not awaited is dropped.
//
//  state               awaits            event                 next state
//  At SearchForm       ListPageLoaded    form loaded           SearchFormText
//  At SearchFormText   ListText          form text             SearchSent (the form sent)
//                                        access check          Finished(Challenge)
//                                        unreadable            stays (the step time-out tries again)
//  At SearchSent       ListPageLoaded    first result page     sorted order: SortSent; else ResultText
//  At SortSent         ListPageLoaded    sorted result page    ResultText
//  At ResultPage       ListPageLoaded    later result page     ResultText
//  At ResultText       ListText          result text           list astray: NextCombination
//                                                              before the start entry: the next result page
//                                                              entries: DetailPage(first); none: FinishResultPage
//  At DetailPage       DetailPageLoaded  detail page loaded    DetailText; at another address: as a failed load
//  At DetailText       DetailText        detail text           line(s) written: NextDetailPage
//                                                              its number written already: NextDetailPage, nothing written
//                                                              no detail table, or at another address: as a failed load
//                                                              write refused: Finished(WriteFailed)
//  At a list step      its event         failed, refused hop,  attempt left: ResultPage again, or SearchForm
//                                        or time-out           again (a search is sent again from its form);
//                                                              else Finished(NoResponse)
//  At a list load      ListPageRefused   off the directory     NextCombination, the list not followed
//  At a detail step    its event         failed or time-out    attempt left: DetailPage again; else unread, NextDetailPage
//  At a list step      -                 the page overran      as a failed list page
//  At a detail step    -                 the page overran      unread at once (another attempt would overrun again), NextDetailPage
//  At a page load      its event         busy (503, 429)       a wait asked for: Waiting, then the page again (no attempt);
//                                                              longer than a run waits: Finished(AskedToWait);
//                                                              none seen, or a 429: Waiting (backing off), then as a failed load
//  Waiting             -                 the wait is over      At the page asked for again
//  Stopping            the text read,    that text             read whole, then Finished(stop), unless it ended the run itself
//                      any page load     anything else         Finished(stop)
//  At, Stopping        -                 watchdog              Finished(NoResponse): no page read for ten step time-outs
//  At, Waiting,        -                 stop asked            a page load awaited, or Waiting: Finished(stop) at once;
//  Stopping                                                    a text awaited: Stopping(the last stop asked)
//  At, Waiting,        -                 forced stop           Finished(stop) at once
//  Stopping
//
//  NextDetailPage:   DetailPage(next), or FinishResultPage after the last.
//  FinishResultPage: ResultPage(next) while the list goes on, else NextCombination.
//  NextCombination:  the search's count told; SearchForm of the next area or member class, else
//                    Finished(Completed), or Finished(ListNotFollowed) when a list was not followed.
//
// What each step makes of its page: resultliststeps.cpp (the search form and
// result list), detailsteps.cpp (the detail pages).

namespace {

const QString pageTextScript = QStringLiteral("encodeURI(document.documentElement.outerHTML)");

} // namespace

PageSteps::PageSteps(Browser &listPage, Browser &detailPage, RunSink &sink, RunClock &clock, QObject *parent)
    : QObject(parent)
    , listPage(listPage)
    , detailPage(detailPage)
    , sink(sink)
    , clock(clock)
    , stepTimer(clock.timer())
    , watchdog(clock.timer())
    , waitTimer(clock.timer())
{
    connect(stepTimer.get(), &ClockTimer::timeout, this, [this] { arrive(Event::StepTimedOut); });
    connect(waitTimer.get(), &ClockTimer::timeout, this, &PageSteps::waitTick);
    connect(watchdog.get(), &ClockTimer::timeout, this, [this] {
        if (isRunning())
            enter(Walk::Finished{RunOutcome::NoResponse});
    });
    connect(&listPage, &Browser::navigationCompleted, this, [this](bool success, int errorStatus) {
        if (awaits(Event::ListPageLoaded)) {
            run.loadStatus = errorStatus;
            if (!success)
                run.lastFailure = {run.asked.toString(), errorStatus, false};
        }
        arrive(errorStatus == Browser::RefusedAddressStatus ? Event::ListPageRefused : Event::ListPageLoaded, success);
    });
    connect(&listPage, &Browser::scriptResult, this,
            [this](const QString &json) { arrive(Event::ListText, true, json); });
    connect(&detailPage, &Browser::navigationCompleted, this, [this](bool success, int errorStatus) {
        if (awaits(Event::DetailPageLoaded)) {
            run.loadStatus = errorStatus;
            if (!success)
                run.lastFailure = {run.asked.toString(), errorStatus, false};
        }
        arrive(Event::DetailPageLoaded, success);
    });
    connect(&detailPage, &Browser::scriptResult, this,
            [this](const QString &json) { arrive(Event::DetailText, true, json); });
    connect(&listPage, &Browser::pageOverran, this, [this] { arrive(Event::ListPageOverran); });
    connect(&detailPage, &Browser::pageOverran, this, [this] { arrive(Event::DetailPageOverran); });
}

void PageSteps::start(const RunConditions &runConditions)
{
    conditions = runConditions;
    run = Run{};
    run.skipUntilEntry = conditions.startEntry;
    if (const std::optional<RunPosition> &done = conditions.continueAfter) {
        run.classIndex = done->classIndex;
        run.areaPos = done->areaPos;
        run.count = done->count;
        run.numbersWritten = conditions.numbersWritten;
        if (done->entriesDone > 0) {
            // The page holding the last entry done, where that entry is looked for.
            run.skipUntilEntry = done->entriesDone;
            run.continueAfter = done;
        } else if (done->classIndex > 0 || done->areaPos > 0) {
            run.skipUntilEntry = 0; // the start position is the first combination's
        }
    }
    watchdog->start(watchdogSteps * stepTimeoutMs);
    enter(Walk::At{Walk::Step::SearchForm});
}

void PageSteps::requestStop(RunOutcome outcome)
{
    if (!isRunning())
        return;
    // A page not yet come holds nothing to keep: the run ends without it, and
    // sends no further request; so does a wait. A page text under way is read first.
    const std::optional<Event> event = awaited();
    if (event == Event::ListText || event == Event::DetailText)
        enter(Walk::Stopping{*step(), outcome});
    else
        enter(Walk::Finished{outcome});
}

void PageSteps::forceStop(RunOutcome outcome)
{
    if (isRunning())
        enter(Walk::Finished{outcome});
}

const Walk::State &PageSteps::state() const
{
    return walk;
}

bool PageSteps::isRunning() const
{
    return !std::holds_alternative<Walk::Idle>(walk) && !std::holds_alternative<Walk::Finished>(walk);
}

int PageSteps::unreadPages() const
{
    return run.unreadPages;
}

bool PageSteps::listChangedSinceInterruption() const
{
    return run.listChanged;
}

void PageSteps::setStepTimeoutMs(int ms)
{
    stepTimeoutMs = ms;
}

void PageSteps::setBusyWaits(int firstBackoff, int longest)
{
    firstBackoffMs = firstBackoff;
    longestWaitMs = longest;
}

qint64 PageSteps::waitAskedMs() const
{
    return run.waitAskedMs;
}

PageFailure PageSteps::lastFailure() const
{
    return run.lastFailure;
}

void PageSteps::arrive(Event event, bool success, const QString &json)
{
    if (!awaits(event))
        return;
    // A page text that has arrived is read whole; any other event of a stopping run only ends it.
    const bool readsPage = event == Event::ListText || event == Event::DetailText;
    Move next;
    if (readsPage)
        next = take(event, success, json);
    if (!isRunning())
        return;
    // A stop asked for ends the run here, unless the page just read ended it otherwise.
    const bool ends = next.to && std::holds_alternative<Walk::Finished>(*next.to);
    if (const auto *stopping = std::get_if<Walk::Stopping>(&walk); stopping && !ends) {
        const Walk::Finished end{stopping->outcome};
        tellProgress(); // the page just read stays done
        enter(end);
        return;
    }
    perform(readsPage ? next : take(event, success, json));
    // Told once the next step is under way, so recording it costs the run no time.
    tellProgress();
}

bool PageSteps::awaits(Event event) const
{
    const bool pageLoad =
        event == Event::ListPageLoaded || event == Event::ListPageRefused || event == Event::DetailPageLoaded;
    // A stopping run ends at the next page load it hears of, whichever it awaited.
    if (std::holds_alternative<Walk::Stopping>(walk) && pageLoad)
        return true;
    const std::optional<Event> expected = awaited();
    if (!expected)
        return false;
    if (event == Event::StepTimedOut)
        return true;
    if (event == Event::ListPageRefused)
        return *expected == Event::ListPageLoaded;
    // The page being loaded or read.
    if (event == Event::ListPageOverran)
        return *expected == Event::ListPageLoaded || *expected == Event::ListText;
    if (event == Event::DetailPageOverran)
        return *expected == Event::DetailPageLoaded || *expected == Event::DetailText;
    return *expected == event;
}

std::optional<Walk::Step> PageSteps::step() const
{
    if (const auto *at = std::get_if<Walk::At>(&walk))
        return at->step;
    if (const auto *stopping = std::get_if<Walk::Stopping>(&walk))
        return stopping->reading;
    return std::nullopt;
}

std::optional<PageSteps::Event> PageSteps::awaited() const
{
    const std::optional<Walk::Step> at = step();
    if (!at)
        return std::nullopt;
    switch (*at) {
    case Walk::Step::SearchForm:
    case Walk::Step::SearchSent:
    case Walk::Step::SortSent:
    case Walk::Step::ResultPage:
        return Event::ListPageLoaded;
    case Walk::Step::SearchFormText:
    case Walk::Step::ResultText:
        return Event::ListText;
    case Walk::Step::DetailPage:
        return Event::DetailPageLoaded;
    case Walk::Step::DetailText:
        return Event::DetailText;
    }
    return std::nullopt;
}

PageSteps::Move PageSteps::take(Event event, bool success, const QString &json)
{
    switch (event) {
    case Event::ListPageLoaded:
        return success ? listPageLoaded() : listPageFailed();
    case Event::ListPageRefused:
        // The list led off the directory: nothing more of it can be read.
        ++run.listsNotFollowed;
        return nextCombination();
    case Event::ListText:
        return step() == Walk::Step::SearchFormText ? fillSearchForm(json) : readResultList(json);
    case Event::DetailPageLoaded:
        return detailPageLoaded(success);
    case Event::DetailText:
        return readDetailText(json);
    case Event::ListPageOverran:
        listPage.stop();
        return listPageFailed();
    case Event::DetailPageOverran:
        detailPage.stop();
        return detailPageGivenUp();
    case Event::StepTimedOut:
        return stepTimedOut();
    }
    return {};
}

void PageSteps::perform(const Move &move)
{
    if (move.to)
        enter(*move.to, move.nextCombination);
}

void PageSteps::enter(const Walk::State &next, bool nextCombination)
{
    // A run ends once.
    if (std::holds_alternative<Walk::Finished>(next) && !isRunning())
        return;
    walk = next;
    if (const auto *at = std::get_if<Walk::At>(&walk)) {
        beginStep(at->step, nextCombination);
    } else if (const auto *waiting = std::get_if<Walk::Waiting>(&walk)) {
        // Nothing is asked of the directory meanwhile, and no time-out runs.
        stepTimer->stop();
        watchdog->stop();
        const qint64 left = waiting->until - clock.now();
        showRunStatus();
        waitTimer->start(std::min<qint64>(left, 60000));
    } else if (const auto *finished = std::get_if<Walk::Finished>(&walk)) {
        const RunOutcome outcome = finished->outcome;
        stepTimer->stop();
        watchdog->stop();
        waitTimer->stop();
        listPage.stop();
        detailPage.stop();
        sink.FinishRun(outcome);
    }
    // Stopping: the text under way is still awaited, and its time-out still runs.
}

// Sends what the step awaits; every awaited browser event restarts the step timer.
void PageSteps::beginStep(Walk::Step step, bool nextCombination)
{
    switch (step) {
    case Walk::Step::SearchForm:
        if (nextCombination) {
            sink.combinationStarted();
            run.progress.append(position());
        }
        run.asked = SearchFormUrl(conditions.origin, conditions.mode);
        listPage.navigate(run.asked);
        break;
    case Walk::Step::SearchSent:
        run.asked = listPage.locationUrl();
        listPage.submit(SearchFormScripts(conditions.classList.value(run.classIndex), conditions.areaList.value(run.areaPos)));
        break;
    case Walk::Step::SortSent:
    case Walk::Step::ResultPage:
        run.asked = run.resultPageUrl;
        listPage.navigate(run.resultPageUrl);
        break;
    case Walk::Step::SearchFormText:
    case Walk::Step::ResultText:
        listPage.runScript(pageTextScript);
        break;
    case Walk::Step::DetailPage:
        run.asked = QUrl(run.detailList.at(run.detailPos));
        detailPage.navigate(run.asked);
        break;
    case Walk::Step::DetailText:
        detailPage.runScript(pageTextScript);
        break;
    }
    if (awaited() == Event::ListPageLoaded || awaited() == Event::DetailPageLoaded)
        run.loadStatus = 0;
    stepTimer->start(stepTimeoutMs);
}

PageSteps::Move PageSteps::moveTo(Walk::Step step)
{
    return {Walk::At{step}};
}

PageSteps::Move PageSteps::finishWith(RunOutcome outcome)
{
    return {Walk::Finished{outcome}};
}

// A page that failed is asked for again, after a wait when the directory was
// busy; once its attempts are spent the run does what givenUp says.
PageSteps::Move PageSteps::pageFailed(const Browser &browser, const std::function<Move()> &givenUp, Walk::Step again)
{
    const Busy busy = heardBusy(browser);
    if (busy.tooLong) {
        run.waitAskedMs = busy.waitMs;
        return finishWith(RunOutcome::AskedToWait);
    }
    if (busy.attempt && !attemptLeft())
        return givenUp();
    return busy.busy ? waitThen(busy.waitMs, again) : moveTo(again);
}

// What the directory asked with a busy answer: a wait it names is no failed
// attempt, since the page is not at fault; a 429, or an answer whose wait the
// browser could not see, backs off and counts; a 503 asking nothing is a plain failure.
PageSteps::Busy PageSteps::heardBusy(const Browser &browser) const
{
    if (run.loadStatus != 503 && run.loadStatus != 429)
        return {};
    const WaitAsked asked = browser.waitAsked();
    if (asked.kind == WaitAsked::For)
        return {true, false, asked.ms, asked.ms > longestWaitMs};
    if (asked.kind == WaitAsked::Unknown || run.loadStatus == 429)
        return {true, true, qint64(firstBackoffMs) << std::min(run.failedAttempts, 4), false};
    return {};
}

PageSteps::Move PageSteps::waitThen(qint64 ms, Walk::Step then)
{
    return {Walk::Waiting{then, clock.now() + ms}};
}

void PageSteps::waitTick()
{
    const auto *waiting = std::get_if<Walk::Waiting>(&walk);
    if (!waiting)
        return;
    if (const qint64 left = waiting->until - clock.now(); left > 0) {
        showRunStatus();
        waitTimer->start(std::min<qint64>(left, 60000));
        return;
    }
    const Walk::Step then = waiting->then;
    showRunStatus(); // the wait is over
    watchdog->start(watchdogSteps * stepTimeoutMs);
    enter(Walk::At{then});
}

// A step whose event did not come counts as a failed attempt of its page.
PageSteps::Move PageSteps::stepTimedOut()
{
    const std::optional<Event> expected = awaited();
    if (expected == Event::DetailPageLoaded || expected == Event::DetailText) {
        run.lastFailure = {run.asked.toString(), 0, true};
        detailPage.stop();
        return detailPageFailed();
    }
    run.lastFailure = {run.asked.toString(), 0, true};
    listPage.stop();
    return listPageFailed();
}

void PageSteps::beginPage()
{
    run.failedAttempts = 0;
}

bool PageSteps::attemptLeft()
{
    return ++run.failedAttempts < pageAttempts;
}

// Up to the detail page at hand, once it is read or given up; at a search form,
// the combination's start.
RunPosition PageSteps::position() const
{
    RunPosition at{run.classIndex, run.areaPos, 0, QString(), run.count};
    if (run.detailPos < run.detailList.size()) {
        at.entriesDone = run.entriesBeforePage + run.detailPos + 1;
        at.lastAddress = run.detailList.at(run.detailPos);
    }
    return at;
}

QString PageSteps::className() const
{
    return Trim(conditions.classNames.value(conditions.classList.value(run.classIndex)));
}

void PageSteps::showRunStatus()
{
    RunStatus status;
    status.className = className();
    status.area = conditions.areaList.value(run.areaPos);
    status.entriesDone = run.detailCount;
    status.hitCount = run.count.hits;
    status.resultPage = int(run.readResultPages.size());
    if (const auto *waiting = std::get_if<Walk::Waiting>(&walk))
        status.waitSeconds = (std::max<qint64>(0, waiting->until - clock.now()) + 999) / 1000;
    sink.showStatus(status);
}

void PageSteps::tellProgress()
{
    for (const RunPosition &position : std::exchange(run.progress, {})) {
        if (isRunning())
            sink.progressed(position);
    }
}
