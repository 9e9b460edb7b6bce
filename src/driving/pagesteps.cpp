#include "driving/pagesteps.h"

#include "driving/browser.h"
#include "driving/directorypages.h"
#include "extraction/detailreaders.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <algorithm>
#include <iterator>

// The state machine on one screen. Each awaited event, in the phase the run
// is in, decides the next Move (take); perform carries it out. An event not
// awaited is dropped.
//
//  phase       awaits            event                 move
//  SearchForm  ListPageLoaded    form loaded           ListText
//  SearchForm  ListText          form text             SubmitSearch -> SearchSent
//                                access check          Finish(Challenge)
//                                unreadable            Stay (the step time-out tries again)
//  SearchSent  ListPageLoaded    first result page     sorted order: LoadList(sorted) -> SortSent
//                                                      else -> Results, ListText
//  SortSent    ListPageLoaded    sorted result page    -> Results, ListText
//  Results     ListPageLoaded    later result page     ListText
//  Results     ListText          result text           list astray: NextCombination
//                                                      before the start entry: the next result page
//                                                      entries: LoadDetail(first); none: FinishResultPage
//  Results     DetailPageLoaded  detail page loaded    DetailText; at another address: as a failed load
//  Results     DetailText        detail text           line(s) written: NextDetailPage
//                                                      its number written already: NextDetailPage, nothing written
//                                                      no detail table, or at another address: as a failed load
//                                                      write refused: Finish(WriteFailed)
//  any         list page         failed, refused hop,  attempt left: that result page again, or the
//              awaited           or time-out           search again from its form; else Finish(NoResponse)
//  any         ListPageRefused   off the directory     NextCombination, the list not followed
//  Results     detail awaited    failed or time-out    attempt left: LoadDetail again; else unread, NextDetailPage
//  any         list page awaited the page overran      as a failed list page
//  Results     detail awaited    the page overran      unread at once (another attempt would overrun again), NextDetailPage
//  any         page load         busy (503, 429)       a wait asked for: Wait, then the page again (no attempt);
//                                                      longer than a run waits: Finish(AskedToWait);
//                                                      none seen, or a 429: Wait (backing off), then as a failed load
//  any         -                 watchdog              Finish(NoResponse): no page read for ten step time-outs
//  any         -                 stop asked            a page load awaited: Finish(stop) at once;
//                                                      a text awaited: Finish(stop) once it is read
//
//  NextDetailPage:   LoadDetail(next), or FinishResultPage after the last.
//  FinishResultPage: LoadList(next result page) while the list goes on, else NextCombination.
//  NextCombination:  the search's count told; SearchForm of the next area or member class, else
//                    Finish(Completed), or Finish(ListNotFollowed) when a list was not followed.

namespace {

const QString pageTextScript = QStringLiteral("encodeURI(document.documentElement.outerHTML)");

// Each page of the walk is tried this often in all, failed loads and time-outs
// alike: a detail page then counts as unread, the search of a combination or
// a result page ends the run for want of a response. The search form, the
// search and the first result page are one page here: going back through the
// form to reach the result page spends its attempts, it does not renew them.
constexpr int pageAttempts = 3;

// A run in which no page is read for this many step time-outs ends.
constexpr int watchdogSteps = 10;

} // namespace

PageSteps::PageSteps(Browser &webBrowser1, Browser &webBrowser2, RunSink &sink, QObject *parent)
    : QObject(parent)
    , webBrowser1(webBrowser1)
    , webBrowser2(webBrowser2)
    , sink(sink)
{
    stepTimer.setSingleShot(true);
    watchdog.setSingleShot(true);
    setStepTimeoutMs(60000);
    connect(&stepTimer, &QTimer::timeout, this, [this] { arrive(Event::StepTimedOut); });
    waitTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early; the directory is promised the whole wait.
    waitTimer.setTimerType(Qt::PreciseTimer);
    connect(&waitTimer, &QTimer::timeout, this, &PageSteps::WaitTick);
    connect(&watchdog, &QTimer::timeout, this, [this] {
        if (running)
            perform(FinishWith(RunOutcome::NoResponse));
    });
    connect(&webBrowser1, &Browser::navigationCompleted, this, [this](bool success, int errorStatus) {
        if (awaits(Event::ListPageLoaded))
            run.loadStatus = errorStatus;
        arrive(errorStatus == Browser::RefusedAddressStatus ? Event::ListPageRefused : Event::ListPageLoaded, success);
    });
    connect(&webBrowser1, &Browser::scriptResult, this,
            [this](const QString &json) { arrive(Event::ListText, true, json); });
    connect(&webBrowser2, &Browser::navigationCompleted, this, [this](bool success, int errorStatus) {
        if (awaits(Event::DetailPageLoaded))
            run.loadStatus = errorStatus;
        arrive(Event::DetailPageLoaded, success);
    });
    connect(&webBrowser2, &Browser::scriptResult, this,
            [this](const QString &json) { arrive(Event::DetailText, true, json); });
    connect(&webBrowser1, &Browser::pageOverran, this, [this] { arrive(Event::ListPageOverran); });
    connect(&webBrowser2, &Browser::pageOverran, this, [this] { arrive(Event::DetailPageOverran); });
}

void PageSteps::start(const RunConditions &runConditions)
{
    stepTimer.stop();
    conditions = runConditions;
    run = Run{};
    run.runPhase = rpSearchForm;
    run.skipUntilEntry = conditions.startEntry;
    if (const std::optional<RunPosition> &done = conditions.continueAfter) {
        run.ctgrPos = done->ctgrPos;
        run.areaPos = done->areaPos;
        run.count = done->count;
        run.numbersWritten = conditions.numbersWritten;
        if (done->entriesDone > 0) {
            // The page holding the last entry done, where that entry is looked for.
            run.skipUntilEntry = done->entriesDone;
            run.continueAfter = done;
        } else if (done->ctgrPos > 0 || done->areaPos > 0) {
            run.skipUntilEntry = 0; // the start position is the first combination's
        }
    }
    running = true;
    watchdog.start();
    perform({Move::SearchForm});
}

void PageSteps::requestStop(RunOutcome outcome)
{
    if (!running)
        return;
    run.stopState = outcome;
    // A page not yet come holds nothing to keep: the run ends without it, and
    // sends no further request; so does a wait. A page text under way is read first.
    if (awaitsPageLoad() || run.afterWait)
        perform(FinishWith(outcome));
}

void PageSteps::forceStop(RunOutcome outcome)
{
    if (!running)
        return;
    run.runPhase = rpIdle;
    perform(FinishWith(outcome));
}

bool PageSteps::isRunning() const
{
    return running;
}

std::optional<RunOutcome> PageSteps::stopState() const
{
    return run.stopState;
}

RunPhase PageSteps::runPhase() const
{
    return run.runPhase;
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
    stepTimer.setInterval(ms);
    watchdog.setInterval(watchdogSteps * ms);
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

void PageSteps::arrive(Event event, bool success, const QString &json)
{
    if (!running || !awaits(event))
        return;
    // A page text that has arrived is read whole; any other event of a stopping run only ends it.
    const bool readsPage = event == Event::ListText || event == Event::DetailText;
    Move next;
    if (readsPage)
        next = take(event, success, json);
    if (!running)
        return;
    // A stop asked for ends the run here, unless the page just read ended it otherwise.
    if (run.stopState && next.kind != Move::Finish) {
        tellProgress(); // the page just read stays done
        perform(FinishWith(*run.stopState));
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
    if (run.stopState && pageLoad)
        return true;
    if (!run.awaited)
        return false;
    if (event == Event::StepTimedOut)
        return true;
    if (event == Event::ListPageRefused)
        return *run.awaited == Event::ListPageLoaded;
    // The page being loaded or read.
    if (event == Event::ListPageOverran)
        return *run.awaited == Event::ListPageLoaded || *run.awaited == Event::ListText;
    if (event == Event::DetailPageOverran)
        return *run.awaited == Event::DetailPageLoaded || *run.awaited == Event::DetailText;
    return *run.awaited == event;
}

PageSteps::Move PageSteps::take(Event event, bool success, const QString &json)
{
    switch (event) {
    case Event::ListPageLoaded:
        return success ? webBrowser1NavigationCompleted() : ListPageFailed();
    case Event::ListPageRefused:
        // The list led off the directory: nothing more of it can be read.
        run.listNotFollowed = true;
        return NextCombination();
    case Event::ListText:
        return run.runPhase == rpSearchForm ? FillSearchForm(json) : ReadResultList(json);
    case Event::DetailPageLoaded:
        return webBrowser2NavigationCompleted(success);
    case Event::DetailText:
        return webBrowser2ScriptResult(json);
    case Event::ListPageOverran:
        webBrowser1.stop();
        return ListPageFailed();
    case Event::DetailPageOverran:
        webBrowser2.stop();
        return DetailPageGivenUp();
    case Event::StepTimedOut:
        return StepTimedOut();
    }
    return {};
}

void PageSteps::perform(const Move &move)
{
    switch (move.kind) {
    case Move::Stay:
        break;
    case Move::ListText:
        runPageText(webBrowser1, Event::ListText);
        break;
    case Move::DetailText:
        runPageText(webBrowser2, Event::DetailText);
        break;
    case Move::SubmitSearch:
        webBrowser1.submit(move.scripts);
        await(Event::ListPageLoaded);
        break;
    case Move::LoadList:
        webBrowser1.navigate(move.url);
        await(Event::ListPageLoaded);
        break;
    case Move::LoadDetail:
        webBrowser2.navigate(QUrl(run.detailList.at(run.detailPos)));
        await(Event::DetailPageLoaded);
        break;
    case Move::SearchForm:
        if (move.nextCombination) {
            sink.combinationStarted();
            run.progress.append(position());
        }
        webBrowser1.navigate(SearchFormUrl(conditions.origin, conditions.mode));
        await(Event::ListPageLoaded);
        break;
    case Move::Wait:
        // Nothing is asked of the directory meanwhile, and no time-out runs.
        run.awaited.reset();
        stepTimer.stop();
        watchdog.stop();
        run.waitEnds = QDeadlineTimer(move.waitMs);
        ShowRunStatus();
        waitTimer.start(int(std::min<qint64>(move.waitMs, 60000)));
        break;
    case Move::Finish:
        FinishRun(move.outcome);
        break;
    }
}

// What the directory asked with a busy answer: a wait it names is no failed
// attempt, since the page is not at fault; a 429, or an answer whose wait the
// browser could not see, backs off and counts; a 503 asking nothing is a plain failure.
PageSteps::Busy PageSteps::HeardBusy(const Browser &browser) const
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

PageSteps::Move PageSteps::WaitThen(qint64 ms, const Move &next)
{
    run.afterWait = next;
    Move wait{Move::Wait};
    wait.waitMs = ms;
    return wait;
}

void PageSteps::WaitTick()
{
    if (!running || !run.afterWait)
        return;
    if (const qint64 left = run.waitEnds.remainingTime(); left > 0) {
        ShowRunStatus();
        waitTimer.start(int(std::min<qint64>(left, 60000)));
        return;
    }
    const Move next = *std::exchange(run.afterWait, std::nullopt);
    ShowRunStatus();
    watchdog.start();
    perform(next);
}

PageSteps::Move PageSteps::FinishWith(RunOutcome outcome)
{
    Move end{Move::Finish};
    end.outcome = outcome;
    return end;
}

PageSteps::Move PageSteps::webBrowser1NavigationCompleted()
{
    switch (run.runPhase) {
    case rpSearchForm:
        return {Move::ListText};
    case rpSearchSent:
        if (conditions.sortIndex != 0) {
            run.runPhase = rpSortSent;
            return {Move::LoadList, QUrl(webBrowser1.locationUrl().toString() + SortSuffix(conditions.sortIndex))};
        }
        return ResultsShown();
    case rpSortSent:
        return ResultsShown();
    case rpResults:
        return {Move::ListText};
    case rpIdle:
        break;
    }
    return {};
}

// A search form or result page that fails is loaded again; the gate keeps
// the pause before it.
PageSteps::Move PageSteps::ListPageFailed()
{
    return PageFailed(webBrowser1, [] { return FinishWith(RunOutcome::NoResponse); }, [this] { return ListPageAgain(); });
}

// A page that failed is asked for again, after a wait when the directory was
// busy; once its attempts are spent the run does what givenUp says.
PageSteps::Move PageSteps::PageFailed(const Browser &browser, const std::function<Move()> &givenUp,
                                      const std::function<Move()> &again)
{
    const Busy busy = HeardBusy(browser);
    if (busy.tooLong) {
        run.waitAskedMs = busy.waitMs;
        return FinishWith(RunOutcome::AskedToWait);
    }
    if (busy.attempt && !attemptLeft())
        return givenUp();
    return busy.busy ? WaitThen(busy.waitMs, again()) : again();
}

// A result page is loaded again; the search, sorted or not, is sent again from its form.
PageSteps::Move PageSteps::ListPageAgain()
{
    if (run.runPhase == rpResults && !run.readResultPages.isEmpty())
        return {Move::LoadList, run.resultPageUrl};
    run.runPhase = rpSearchForm;
    return {Move::SearchForm};
}

// The first result page of a combination, in the chosen order.
PageSteps::Move PageSteps::ResultsShown()
{
    run.runPhase = rpResults;
    run.resultPageUrl = webBrowser1.locationUrl();
    return {Move::ListText};
}

PageSteps::Move PageSteps::FillSearchForm(const QString &json)
{
    // An empty or unreadable result leaves the step waiting: its timer tries it again.
    const std::optional<QString> text = json.isEmpty() ? std::nullopt : DecodeScriptResult(json);
    if (!text)
        return {Move::Stay};
    if (IsChallengePage(SplitLines(*text))) {
        run.stopState = RunOutcome::Challenge;
        return FinishWith(RunOutcome::Challenge);
    }
    run.runPhase = rpSearchSent;
    Move submit{Move::SubmitSearch};
    submit.scripts = SearchFormScripts(conditions.ctgrList.value(run.ctgrPos), conditions.areaList.value(run.areaPos));
    return submit;
}

PageSteps::Move PageSteps::ReadResultList(const QString &json)
{
    QStringList lines;
    if (!json.isEmpty()) {
        const std::optional<QString> text = DecodeScriptResult(json);
        if (!text)
            return {Move::Stay};
        lines = SplitLines(*text);
    }
    watchdog.start();
    beginPage();
    if (!TakeResultPage(lines)) {
        run.listNotFollowed = true;
        return NextCombination();
    }
    if (SkipToStartEntry())
        return FinishResultPage();
    return BeginDetailPages();
}

// False for a page that shows a list astray: after the first, nothing not
// listed before, or more entries in all than the hit count.
bool PageSteps::TakeResultPage(const QStringList &lines)
{
    // Every page's own count is read: one that differs shows the list moving under the run.
    const ResultPage page = ReadResultPage(lines, 0, webBrowser1.locationUrl());
    const bool firstPage = run.readResultPages.isEmpty();
    if (page.hitCount > 0) {
        if (run.count.hits == 0)
            run.count.hits = page.hitCount;
        else if (page.hitCount != run.count.hits)
            run.count.hitsLater = page.hitCount;
    }
    if (!run.detailList.isEmpty())
        run.lastAddressBeforePage = run.detailList.last();
    run.detailList.clear();
    for (const QString &address : page.detailAddresses) {
        if (!run.listedDetails.contains(address)) {
            run.listedDetails.insert(address);
            run.detailList.append(address);
        } else {
            ++run.count.seenTwice;
            if (run.continueAfter)
                run.listChanged = true; // entries moved between pages while the run was away
        }
    }
    run.nextResultPage = page.nextPage;
    run.readResultPages.append(webBrowser1.locationUrl());
    run.entriesBeforePage = run.entriesListed;
    run.entriesListed += int(run.detailList.size());
    run.entriesShown += int(page.detailAddresses.size());
    const bool nothingNew = !firstPage && run.detailList.isEmpty();
    // A list that grew while it was read announces as much on its later pages.
    const int announced = page.hitCount > 0 ? page.hitCount : run.count.hits;
    const bool beyondHitCount = announced > 0 && run.entriesShown > announced;
    return !nothingNew && !beyondHitCount;
}

// True for a page wholly before the start position: its entries are counted, their pages not opened.
bool PageSteps::SkipToStartEntry()
{
    if (run.skipUntilEntry <= 0)
        return false;
    if (run.detailCount + run.detailList.size() < run.skipUntilEntry) {
        run.detailCount += run.detailList.size();
        // A continuation passes again what its count holds already.
        if (!run.continueAfter)
            run.count.passedOver += int(run.detailList.size());
        run.detailList.clear();
        ShowRunStatus();
        return true;
    }
    run.skipUntilEntry = 0;
    return run.continueAfter && SkipEntriesDone();
}

// On the page holding the last entry an interrupted run did: the entries up to
// it are passed over. True when none is left on the page.
bool PageSteps::SkipEntriesDone()
{
    const RunPosition done = *std::exchange(run.continueAfter, std::nullopt);
    int next = done.entriesDone - run.entriesBeforePage;
    const int found = int(run.detailList.indexOf(done.lastAddress));
    // The directory's list moved while the run was away (a position without
    // an address, before the first entry read, has nothing to look for).
    if (found + 1 != next && !done.lastAddress.isEmpty())
        run.listChanged = true;
    if (found >= 0)
        next = found + 1;
    next = std::clamp(next, 0, int(run.detailList.size()));
    if (next > 0)
        run.lastAddressBeforePage = run.detailList.at(next - 1);
    run.detailList = run.detailList.mid(next);
    run.entriesBeforePage += next;
    run.detailCount = run.entriesBeforePage;
    ShowRunStatus();
    return run.detailList.isEmpty();
}

RunPosition PageSteps::position() const
{
    RunPosition at{run.ctgrPos, run.areaPos, 0, QString(), run.count};
    if (run.runPhase == rpResults && run.detailPos < run.detailList.size()) {
        at.entriesDone = run.entriesBeforePage + run.detailPos + 1;
        at.lastAddress = run.detailList.at(run.detailPos);
    }
    return at;
}

PageSteps::Move PageSteps::BeginDetailPages()
{
    if (run.detailList.isEmpty()) {
        if (run.count.hits == 0)
            ShowRunStatus();
        return FinishResultPage();
    }
    run.detailPos = 0;
    return {Move::LoadDetail};
}

// The detail browser shows the page it was sent to, not one that a redirect or
// the page's own script moved it on to: another entry read in this one's turn
// would stand in the file twice, and this one not at all.
bool PageSteps::ShowsRequestedDetail() const
{
    return SameDetailAddress(webBrowser2.locationUrl(), QUrl(run.detailList.at(run.detailPos)));
}

PageSteps::Move PageSteps::webBrowser2NavigationCompleted(bool success)
{
    if (success && ShowsRequestedDetail())
        return {Move::DetailText};
    return DetailPageFailed();
}

// A detail page that failed to load, did not come in time, or answered
// without a detail table (a maintenance page, the site's own error page) is
// loaded again; given up, it is counted unread and writes nothing, so no line
// pretends to be an entry, and the walk goes on.
PageSteps::Move PageSteps::DetailPageFailed()
{
    return PageFailed(webBrowser2, [this] { return DetailPageGivenUp(); }, [] { return Move{Move::LoadDetail}; });
}

// Counted unread, writes nothing, and the walk goes on.
PageSteps::Move PageSteps::DetailPageGivenUp()
{
    ++run.unreadPages;
    RunPosition before{run.ctgrPos, run.areaPos, run.entriesBeforePage + run.detailPos,
                       run.detailPos > 0 ? run.detailList.at(run.detailPos - 1) : run.lastAddressBeforePage, run.count};
    sink.pageUnread(before, run.detailList.at(run.detailPos));
    ++run.count.unread;
    ++run.detailCount;
    ShowRunStatus();
    run.progress.append(position());
    return NextDetailPage();
}

PageSteps::Move PageSteps::webBrowser2ScriptResult(const QString &json)
{
    if (json.isEmpty())
        return NextDetailPage();
    const std::optional<QString> text = DecodeScriptResult(json);
    if (!text)
        return {Move::Stay};
    const bool detailPage =
        conditions.mode == CsvMode::Lawyer ? IsLawyerDetailPage(*text) : IsCorporationDetailPage(*text);
    if (!detailPage || !ShowsRequestedDetail())
        return DetailPageFailed();
    watchdog.start();
    return ReadDetailPage(*text, webBrowser2.locationUrl().toString());
}

PageSteps::Move PageSteps::ReadDetailPage(const QString &text, const QString &address)
{
    ++run.detailCount;
    ShowRunStatus();
    const QList<QStringList> rows = conditions.mode == CsvMode::Lawyer
                                        ? QList<QStringList>{ParseLawyerDetail(text, address)}
                                        : ParseCorporationDetail(text, address);
    // The directory's own number (登録番号, 届出番号) tells an entry met under another address.
    const QString number = rows.value(0).value(0);
    if (!number.isEmpty() && run.numbersWritten.contains(number)) {
        ++run.count.seenTwice;
    } else {
        for (const QStringList &row : rows) {
            if (!sink.writeRow(row))
                return FinishWith(RunOutcome::WriteFailed);
        }
        ++run.count.written;
        if (!number.isEmpty())
            run.numbersWritten.insert(number);
    }
    run.progress.append(position());
    return NextDetailPage();
}

PageSteps::Move PageSteps::NextDetailPage()
{
    ++run.detailPos;
    if (run.detailPos < run.detailList.size()) {
        beginPage();
        return {Move::LoadDetail};
    }
    return FinishResultPage();
}

PageSteps::Move PageSteps::FinishResultPage()
{
    if (run.nextResultPage.isEmpty())
        return NextCombination();
    // A paginator that leads back to a page already read, or off the directory, would never end.
    const QStringList nextKey = ResultPageKey(run.nextResultPage);
    const bool readBefore = std::any_of(run.readResultPages.begin(), run.readResultPages.end(),
                                        [&nextKey](const QUrl &page) { return ResultPageKey(page) == nextKey; });
    if (readBefore || !SameOrigin(run.nextResultPage, conditions.origin)) {
        run.listNotFollowed = true;
        return NextCombination();
    }
    run.resultPageUrl = run.nextResultPage;
    beginPage();
    return {Move::LoadList, run.resultPageUrl};
}

PageSteps::Move PageSteps::NextCombination()
{
    EndSearch();
    if (run.areaPos + 1 < conditions.areaList.size()) {
        ++run.areaPos;
    } else if (run.ctgrPos + 1 < conditions.ctgrList.size()) {
        ++run.ctgrPos;
        run.areaPos = 0;
    } else {
        return FinishWith(run.listNotFollowed ? RunOutcome::ListNotFollowed : RunOutcome::Completed);
    }
    // A list that ended before the entry where an interrupted run stopped has changed.
    if (std::exchange(run.continueAfter, std::nullopt))
        run.listChanged = true;
    run.detailCount = 0;
    run.skipUntilEntry = 0;
    run.entriesBeforePage = 0;
    run.entriesListed = 0;
    run.entriesShown = 0;
    run.detailList.clear();
    run.readResultPages.clear();
    run.listedDetails.clear();
    run.numbersWritten.clear();
    run.count = SearchCount{};
    run.lastAddressBeforePage.clear();
    run.runPhase = rpSearchForm;
    beginPage();
    Move next{Move::SearchForm};
    next.nextCombination = true;
    return next;
}

void PageSteps::EndSearch()
{
    sink.searchEnded({ClassName(), conditions.areaList.value(run.areaPos), run.count});
}

QString PageSteps::ClassName() const
{
    return Trim(conditions.classNames.value(conditions.ctgrList.value(run.ctgrPos)));
}

// A step whose event did not come counts as a failed attempt of its page.
PageSteps::Move PageSteps::StepTimedOut()
{
    if (*run.awaited == Event::DetailPageLoaded || *run.awaited == Event::DetailText) {
        webBrowser2.stop();
        return DetailPageFailed();
    }
    webBrowser1.stop();
    return ListPageFailed();
}

void PageSteps::ShowRunStatus()
{
    RunStatus status;
    status.className = ClassName();
    status.area = conditions.areaList.value(run.areaPos);
    status.entriesDone = run.detailCount;
    status.hitCount = run.count.hits;
    status.resultPage = int(run.readResultPages.size());
    if (run.afterWait)
        status.waitSeconds = (std::max<qint64>(0, run.waitEnds.remainingTime()) + 999) / 1000;
    sink.showStatus(status);
}

void PageSteps::FinishRun(RunOutcome outcome)
{
    if (!running)
        return;
    running = false;
    run.awaited.reset();
    stepTimer.stop();
    watchdog.stop();
    waitTimer.stop();
    webBrowser1.stop();
    webBrowser2.stop();
    sink.FinishRun(outcome);
}

void PageSteps::tellProgress()
{
    for (const RunPosition &position : std::exchange(run.progress, {})) {
        if (running)
            sink.progressed(position);
    }
}

void PageSteps::runPageText(Browser &browser, Event result)
{
    browser.runScript(pageTextScript);
    await(result);
}

// Every awaited browser event restarts the step timer.
void PageSteps::await(Event event)
{
    run.awaited = event;
    if (event == Event::ListPageLoaded || event == Event::DetailPageLoaded)
        run.loadStatus = 0;
    stepTimer.start();
}

bool PageSteps::awaitsPageLoad() const
{
    return run.awaited == Event::ListPageLoaded || run.awaited == Event::DetailPageLoaded;
}

void PageSteps::beginPage()
{
    run.failedAttempts = 0;
}

bool PageSteps::attemptLeft()
{
    return ++run.failedAttempts < pageAttempts;
}
