// The page steps of the detail pages: each listed entry's page loaded, checked
// to be the one asked for, read and written, or given up as unread.

#include "driving/pagesteps.h"

#include "driving/browser.h"
#include "driving/directorypages.h"
#include "extraction/detailreaders.h"
#include "extraction/texthelpers.h"

PageSteps::Move PageSteps::beginDetailPages()
{
    if (run.detailList.isEmpty()) {
        if (run.count.hits == 0)
            showRunStatus();
        return finishResultPage();
    }
    run.detailPos = 0;
    return moveTo(Walk::Step::DetailPage);
}

// The detail page shows the address it was sent to, not one that a redirect or
// the page's own script moved it on to: another entry read in this one's turn
// would stand in the file twice, and this one not at all.
bool PageSteps::showsRequestedDetail() const
{
    return SameDetailAddress(detailPage.locationUrl(), QUrl(run.detailList.at(run.detailPos)));
}

PageSteps::Move PageSteps::detailPageLoaded(bool success)
{
    if (success && showsRequestedDetail())
        return moveTo(Walk::Step::DetailText);
    return detailPageFailed();
}

// A detail page that failed to load, did not come in time, or answered
// without a detail table (a maintenance page, the site's own error page) is
// loaded again; given up, it is counted unread and writes nothing, so no line
// pretends to be an entry, and the walk goes on.
PageSteps::Move PageSteps::detailPageFailed()
{
    return pageFailed(detailPage, [this] { return detailPageGivenUp(); }, Walk::Step::DetailPage);
}

// Counted unread, writes nothing, and the walk goes on.
PageSteps::Move PageSteps::detailPageGivenUp()
{
    ++run.unreadPages;
    RunPosition before{run.classIndex, run.areaPos, run.entriesBeforePage + run.detailPos,
                       run.detailPos > 0 ? run.detailList.at(run.detailPos - 1) : run.lastAddressBeforePage, run.count};
    sink.pageUnread(before, run.detailList.at(run.detailPos));
    ++run.count.unread;
    ++run.detailCount;
    showRunStatus();
    run.progress.append(position());
    return nextDetailPage();
}

PageSteps::Move PageSteps::readDetailText(const QString &json)
{
    if (json.isEmpty())
        return nextDetailPage();
    const std::optional<QString> text = DecodeScriptResult(json);
    if (!text)
        return {};
    const bool detailTable =
        conditions.mode == CsvMode::Lawyer ? IsLawyerDetailPage(*text) : IsCorporationDetailPage(*text);
    if (!detailTable || !showsRequestedDetail())
        return detailPageFailed();
    watchdog->start(watchdogSteps * stepTimeoutMs);
    return readDetailPage(*text, detailPage.locationUrl().toString());
}

PageSteps::Move PageSteps::readDetailPage(const QString &text, const QString &address)
{
    ++run.detailCount;
    showRunStatus();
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
                return finishWith(RunOutcome::WriteFailed);
        }
        ++run.count.written;
        if (!number.isEmpty())
            run.numbersWritten.insert(number);
    }
    run.progress.append(position());
    return nextDetailPage();
}

PageSteps::Move PageSteps::nextDetailPage()
{
    ++run.detailPos;
    if (run.detailPos < run.detailList.size()) {
        beginPage();
        return moveTo(Walk::Step::DetailPage);
    }
    return finishResultPage();
}
