#include "driving/pagesteps.h"

#include "driving/browser.h"
#include "extraction/detailreaders.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <algorithm>
#include <iterator>

namespace {

const QString pageTextScript = QStringLiteral("encodeURI(document.documentElement.outerHTML)");

// A detail page whose load fails is loaded this often in all before it counts as unread.
constexpr int detailLoadAttempts = 3;

// Order 0 is the order the search shows; the others ask for the list again with a suffix.
QString SortSuffix(int sortIndex)
{
    static const char *const suffixes[] = {
        "",
        "&sort=number&direction=desc",
        "&sort=name&direction=asc",
        "&sort=name&direction=desc",
        "&sort=bar&direction=asc",
        "&sort=bar&direction=desc",
    };
    return sortIndex > 0 && sortIndex < int(std::size(suffixes)) ? QString::fromLatin1(suffixes[sortIndex]) : QString();
}

bool IsChallengePage(const QStringList &lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return Trim(line).startsWith(QStringLiteral("<div ")) && LineContains(line, QStringLiteral("g-recaptcha\""));
    });
}

// The search form opens with the first class ticked: another class unticks it first.
QStringList SearchFormScripts(const QString &entry, const QString &area)
{
    QStringList scripts;
    if (entry != QStringLiteral("0")) {
        scripts << QStringLiteral("document.getElementsByClassName('checkboxLabel')[0].click()")
                << QStringLiteral("document.getElementsByClassName('checkboxLabel')[%1].click()").arg(entry);
    }
    scripts << PageSteps::searchFieldScript(area) << QStringLiteral("document.getElementById('buttonSearch').click()");
    return scripts;
}

} // namespace

QUrl SearchFormUrl(const QUrl &origin, CsvMode mode)
{
    const QString path = mode == CsvMode::Lawyer ? QStringLiteral("/general_search")
                                                 : QStringLiteral("/general_search/corporate_top");
    return origin.resolved(QUrl(path));
}

PageSteps::PageSteps(Browser &webBrowser1, Browser &webBrowser2, RunSink &sink, QObject *parent)
    : QObject(parent)
    , webBrowser1(webBrowser1)
    , webBrowser2(webBrowser2)
    , sink(sink)
{
    pauseTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early; the site is promised a full second.
    pauseTimer.setTimerType(Qt::PreciseTimer);
    pauseTimer.setInterval(1000);
    stepTimer.setSingleShot(true);
    stepTimer.setInterval(60000);
    connect(&pauseTimer, &QTimer::timeout, this, &PageSteps::pauseEnded);
    connect(&stepTimer, &QTimer::timeout, this, &PageSteps::stepTimedOut);
    connect(&webBrowser1, &Browser::navigationCompleted, this, &PageSteps::webBrowser1NavigationCompleted);
    connect(&webBrowser1, &Browser::scriptResult, this, &PageSteps::webBrowser1ExecuteScript);
    connect(&webBrowser2, &Browser::navigationCompleted, this, &PageSteps::webBrowser2NavigationCompleted);
    connect(&webBrowser2, &Browser::scriptResult, this, &PageSteps::webBrowser2ExecuteScript);
}

void PageSteps::start(const RunConditions &runConditions)
{
    pauseTimer.stop();
    stepTimer.stop();
    conditions = runConditions;
    run = Run{};
    run.runPhase = rpSearchForm;
    run.skipUntilEntry = conditions.startEntry;
    running = true;
    loadSearchForm();
}

void PageSteps::requestStop(int state)
{
    if (running)
        run.stopState = state;
}

void PageSteps::forceStop(int outcome)
{
    if (!running)
        return;
    run.runPhase = rpIdle;
    FinishRun(outcome);
}

bool PageSteps::isRunning() const
{
    return running;
}

int PageSteps::stopState() const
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

void PageSteps::setPauseMs(int ms)
{
    pauseTimer.setInterval(ms);
}

void PageSteps::setStepTimeoutMs(int ms)
{
    stepTimer.setInterval(ms);
}

QString PageSteps::searchFieldScript(const QString &area)
{
    // A JavaScript string literal that holds the area text and nothing else.
    QString literal;
    for (const QChar c : area) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'\'' || u == u'"')
            literal += QLatin1Char('\\') + c;
        else if (u < 0x20 || u == u'<' || u == 0x2028 || u == 0x2029)
            literal += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            literal += c;
    }
    return QStringLiteral("document.getElementsByClassName('input inputL')[0].value='") + literal + QLatin1Char('\'');
}

void PageSteps::webBrowser1NavigationCompleted()
{
    if (!running)
        return;
    if (run.stopState > 0) {
        FinishRun(run.stopState);
        return;
    }
    switch (run.runPhase) {
    case rpSearchForm:
        runPageText(webBrowser1, Awaited::ListText);
        break;
    case rpSearchSent:
        if (conditions.sortIndex != 0) {
            run.runPhase = rpSortSent;
            webBrowser1.navigate(QUrl(webBrowser1.locationUrl().toString() + SortSuffix(conditions.sortIndex)));
            awaitEvent(Awaited::ListPage);
            break;
        }
        [[fallthrough]];
    case rpSortSent:
        run.runPhase = rpResults;
        run.resultPageUrl = webBrowser1.locationUrl();
        beginStep();
        runPageText(webBrowser1, Awaited::ListText);
        break;
    case rpResults:
        if (run.awaited == Awaited::ListPage)
            runPageText(webBrowser1, Awaited::ListText);
        break;
    case rpIdle:
        break;
    }
}

void PageSteps::webBrowser1ExecuteScript(const QString &json)
{
    if (!running || run.awaited != Awaited::ListText)
        return;
    if (run.runPhase == rpSearchForm)
        FillSearchForm(json);
    else if (run.runPhase == rpResults)
        ReadResultList(json);
}

void PageSteps::FillSearchForm(const QString &json)
{
    // An empty or unreadable result leaves the step waiting: its timer tries it again.
    if (json.isEmpty())
        return;
    const std::optional<QString> text = DecodeScriptResult(json);
    if (!text)
        return;
    if (IsChallengePage(SplitLines(*text))) {
        run.stopState = outcomeChallenge;
        FinishRun(outcomeChallenge);
        return;
    }
    run.runPhase = rpSearchSent;
    const QStringList scripts =
        SearchFormScripts(conditions.ctgrList.value(run.ctgrPos), conditions.areaList.value(run.areaPos));
    for (const QString &script : scripts)
        webBrowser1.runScript(script);
    awaitEvent(Awaited::ListPage);
}

void PageSteps::ReadResultList(const QString &json)
{
    run.detailList.clear();
    QStringList lines;
    if (!json.isEmpty()) {
        const std::optional<QString> text = DecodeScriptResult(json);
        if (!text)
            return;
        lines = SplitLines(*text);
    }
    const ResultPage page = ReadResultPage(lines, run.hitCount, webBrowser1.locationUrl());
    run.hitCount = page.hitCount;
    run.detailList = page.detailAddresses;
    run.nextResultPage = page.nextPage;
    run.readResultPages.append(webBrowser1.locationUrl());
    if (run.stopState > 0) {
        FinishRun(run.stopState);
        return;
    }
    if (run.skipUntilEntry > 0) {
        if (run.detailCount + run.detailList.size() < run.skipUntilEntry) {
            // Before the start position: the entries are counted, their pages not opened.
            run.detailCount += run.detailList.size();
            run.detailList.clear();
            ShowRunStatus();
            FinishResultPage();
            return;
        }
        run.skipUntilEntry = 0;
    }
    if (run.detailList.isEmpty()) {
        if (run.hitCount == 0)
            ShowRunStatus();
        FinishResultPage();
        return;
    }
    run.detailPos = 0;
    beginStep();
    loadDetailPage();
}

void PageSteps::webBrowser2NavigationCompleted(bool success)
{
    if (!running)
        return;
    if (run.stopState > 0) {
        FinishRun(run.stopState);
        return;
    }
    if (run.runPhase != rpResults || run.awaited != Awaited::DetailPage)
        return;
    if (success) {
        runPageText(webBrowser2, Awaited::DetailText);
    } else if (++run.failedLoads < detailLoadAttempts) {
        pauseThen(AfterPause::DetailPage);
    } else {
        // Given up: the page yields what the reader makes of a page without labels.
        ++run.unreadPages;
        ReadDetailPage(QString(), run.detailList.at(run.detailPos));
    }
}

void PageSteps::webBrowser2ExecuteScript(const QString &json)
{
    if (!running || run.awaited != Awaited::DetailText)
        return;
    if (json.isEmpty()) {
        NextDetailPage();
        return;
    }
    const std::optional<QString> text = DecodeScriptResult(json);
    if (!text)
        return;
    ReadDetailPage(*text, webBrowser2.locationUrl().toString());
}

void PageSteps::ReadDetailPage(const QString &text, const QString &address)
{
    ++run.detailCount;
    ShowRunStatus();
    const bool stopping = run.stopState > 0;
    const QList<QStringList> rows = conditions.mode == CsvMode::Lawyer
                                        ? QList<QStringList>{ParseLawyerDetail(text, address, stopping)}
                                        : ParseCorporationDetail(text, address, stopping);
    for (const QStringList &row : rows) {
        if (!sink.writeRow(row)) {
            FinishRun(outcomeWriteFailed);
            return;
        }
    }
    NextDetailPage();
}

void PageSteps::NextDetailPage()
{
    if (run.stopState > 0) {
        FinishRun(run.stopState);
        return;
    }
    ++run.detailPos;
    if (run.detailPos < run.detailList.size()) {
        beginStep();
        pauseThen(AfterPause::DetailPage);
    } else {
        FinishResultPage();
    }
}

void PageSteps::FinishResultPage()
{
    // A paginator that leads back to a page already read would never end.
    if (run.nextResultPage.isEmpty() || run.readResultPages.contains(run.nextResultPage)) {
        NextCombination();
        return;
    }
    run.resultPageUrl = run.nextResultPage;
    beginStep();
    pauseThen(AfterPause::ResultPage);
}

void PageSteps::NextCombination()
{
    if (run.areaPos + 1 < conditions.areaList.size()) {
        ++run.areaPos;
    } else if (run.ctgrPos + 1 < conditions.ctgrList.size()) {
        ++run.ctgrPos;
        run.areaPos = 0;
    } else {
        FinishRun(run.stopState);
        return;
    }
    run.hitCount = 0;
    run.detailCount = 0;
    run.skipUntilEntry = 0;
    run.readResultPages.clear();
    run.runPhase = rpSearchForm;
    sink.combinationStarted();
    beginStep();
    loadSearchForm();
}

void PageSteps::ShowRunStatus()
{
    bool isNumber = false;
    const int classIndex = conditions.ctgrList.value(run.ctgrPos).toInt(&isNumber);
    sink.showStatus(Trim(conditions.classNames.value(isNumber ? classIndex : 0)) + QStringLiteral(" - ")
                    + conditions.areaList.value(run.areaPos) + QStringLiteral(" : ")
                    + QString::number(run.detailCount) + QLatin1Char('/') + QString::number(run.hitCount)
                    + QStringLiteral("件 取得中..."));
}

void PageSteps::FinishRun(int outcome)
{
    if (!running)
        return;
    running = false;
    run.awaited = Awaited::Nothing;
    pauseTimer.stop();
    stepTimer.stop();
    webBrowser1.stop();
    webBrowser2.stop();
    sink.finishRun(outcome);
}

void PageSteps::loadSearchForm()
{
    webBrowser1.navigate(SearchFormUrl(conditions.origin, conditions.mode));
    awaitEvent(Awaited::ListPage);
}

void PageSteps::loadResultPage()
{
    webBrowser1.navigate(run.resultPageUrl);
    awaitEvent(Awaited::ListPage);
}

void PageSteps::loadDetailPage()
{
    webBrowser2.navigate(QUrl(run.detailList.at(run.detailPos)));
    awaitEvent(Awaited::DetailPage);
}

void PageSteps::runPageText(Browser &browser, Awaited result)
{
    browser.runScript(pageTextScript);
    awaitEvent(result);
}

// Every awaited event restarts the step timer; a pause stops it.
void PageSteps::awaitEvent(Awaited event)
{
    run.awaited = event;
    if (event == Awaited::Nothing)
        stepTimer.stop();
    else
        stepTimer.start();
}

void PageSteps::beginStep()
{
    run.stepRetried = false;
    run.failedLoads = 0;
}

void PageSteps::pauseThen(AfterPause next)
{
    run.afterPause = next;
    awaitEvent(Awaited::Nothing);
    pauseTimer.start();
}

void PageSteps::pauseEnded()
{
    if (!running)
        return;
    if (run.stopState > 0) {
        FinishRun(run.stopState);
        return;
    }
    if (run.afterPause == AfterPause::DetailPage)
        loadDetailPage();
    else
        loadResultPage();
}

// A step whose event did not come is tried once more from its start.
void PageSteps::stepTimedOut()
{
    if (!running || run.awaited == Awaited::Nothing)
        return;
    if (run.stopState > 0) {
        FinishRun(run.stopState);
        return;
    }
    if (run.stepRetried) {
        FinishRun(outcomeNoResponse);
        return;
    }
    run.stepRetried = true;
    if (run.awaited == Awaited::DetailPage || run.awaited == Awaited::DetailText) {
        webBrowser2.stop();
        loadDetailPage();
    } else if (run.runPhase == rpResults) {
        webBrowser1.stop();
        loadResultPage();
    } else {
        webBrowser1.stop();
        run.runPhase = rpSearchForm;
        loadSearchForm();
    }
}
