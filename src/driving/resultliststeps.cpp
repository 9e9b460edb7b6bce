// The page steps of the result list: the search form, the result pages in
// turn, the passing over to the start position, the checks that the list
// still holds together, and the move to the next combination.

#include "driving/pagesteps.h"

#include "driving/browser.h"
#include "driving/directorypages.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <algorithm>
#include <utility>

PageSteps::Move PageSteps::listPageLoaded()
{
    switch (*step()) {
    case Walk::Step::SearchForm:
        return moveTo(Walk::Step::SearchFormText);
    case Walk::Step::SearchSent:
        if (conditions.sortIndex != 0) {
            run.resultPageUrl = QUrl(listPage.locationUrl().toString() + SortSuffix(conditions.sortIndex));
            return moveTo(Walk::Step::SortSent);
        }
        return resultsShown();
    case Walk::Step::SortSent:
        return resultsShown();
    case Walk::Step::ResultPage:
        return moveTo(Walk::Step::ResultText);
    default:
        break;
    }
    return {};
}

// The first result page of a combination, in the chosen order.
PageSteps::Move PageSteps::resultsShown()
{
    run.resultPageUrl = listPage.locationUrl();
    return moveTo(Walk::Step::ResultText);
}

// A search form or result page that fails is loaded again; the gate keeps
// the pause before it.
PageSteps::Move PageSteps::listPageFailed()
{
    return pageFailed(listPage, [] { return finishWith(RunOutcome::NoResponse); }, listPageAgain());
}

// A result page is loaded again; the search, sorted or not, is sent again from its form.
Walk::Step PageSteps::listPageAgain() const
{
    const bool resultPage = step() == Walk::Step::ResultPage || step() == Walk::Step::ResultText;
    return resultPage && !run.readResultPages.isEmpty() ? Walk::Step::ResultPage : Walk::Step::SearchForm;
}

PageSteps::Move PageSteps::fillSearchForm(const QString &json)
{
    // An empty or unreadable result leaves the step waiting: its timer tries it again.
    const std::optional<QString> text = json.isEmpty() ? std::nullopt : DecodeScriptResult(json);
    if (!text)
        return {};
    if (IsChallengePage(SplitLines(*text)))
        return finishWith(RunOutcome::Challenge);
    return moveTo(Walk::Step::SearchSent);
}

PageSteps::Move PageSteps::readResultList(const QString &json)
{
    QStringList lines;
    if (!json.isEmpty()) {
        const std::optional<QString> text = DecodeScriptResult(json);
        if (!text)
            return {};
        lines = SplitLines(*text);
    }
    watchdog->start(watchdogSteps * stepTimeoutMs);
    beginPage();
    if (!takeResultPage(lines)) {
        ++run.listsNotFollowed;
        return nextCombination();
    }
    if (skipToStartEntry())
        return finishResultPage();
    return beginDetailPages();
}

// False for a page that shows a list astray: after the first, nothing not
// listed before, or more entries in all than the hit count.
bool PageSteps::takeResultPage(const QStringList &lines)
{
    // Every page's own count is read: one that differs shows the list moving under the run.
    const ResultPage page = ReadResultPage(lines, 0, listPage.locationUrl());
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
    run.readResultPages.append(listPage.locationUrl());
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
bool PageSteps::skipToStartEntry()
{
    if (run.skipUntilEntry <= 0)
        return false;
    if (run.detailCount + run.detailList.size() < run.skipUntilEntry) {
        run.detailCount += run.detailList.size();
        // A continuation passes again what its count holds already.
        if (!run.continueAfter)
            run.count.passedOver += int(run.detailList.size());
        run.detailList.clear();
        showRunStatus();
        return true;
    }
    run.skipUntilEntry = 0;
    return run.continueAfter && skipEntriesDone();
}

// On the page holding the last entry an interrupted run did: the entries up to
// it are passed over. True when none is left on the page.
bool PageSteps::skipEntriesDone()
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
    showRunStatus();
    return run.detailList.isEmpty();
}

PageSteps::Move PageSteps::finishResultPage()
{
    if (run.nextResultPage.isEmpty())
        return nextCombination();
    // A paginator that leads back to a page already read, or off the directory, would never end.
    const QStringList nextKey = ResultPageKey(run.nextResultPage);
    const bool readBefore = std::any_of(run.readResultPages.begin(), run.readResultPages.end(),
                                        [&nextKey](const QUrl &page) { return ResultPageKey(page) == nextKey; });
    if (readBefore || !SameOrigin(run.nextResultPage, conditions.origin)) {
        ++run.listsNotFollowed;
        return nextCombination();
    }
    run.resultPageUrl = run.nextResultPage;
    beginPage();
    return moveTo(Walk::Step::ResultPage);
}

PageSteps::Move PageSteps::nextCombination()
{
    endSearch();
    if (run.areaPos + 1 < conditions.areaList.size()) {
        ++run.areaPos;
    } else if (run.classIndex + 1 < conditions.classList.size()) {
        ++run.classIndex;
        run.areaPos = 0;
    } else {
        return finishWith(run.listsNotFollowed > 0 ? RunOutcome::ListNotFollowed : RunOutcome::Completed);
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
    beginPage();
    Move next = moveTo(Walk::Step::SearchForm);
    next.nextCombination = true;
    return next;
}

void PageSteps::endSearch()
{
    sink.searchEnded({className(), conditions.areaList.value(run.areaPos), run.count});
}
