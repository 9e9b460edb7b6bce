#pragma once

// The page steps on two scripted browsers and a manual clock, and the roads
// a test takes through a run: shared by the page steps' test programs.

#include "driving/directorypages.h"
#include "driving/pagesteps.h"
#include "fakebrowser.h"
#include "manualclock.h"
#include "pagemarkup.h"
#include "walkprinting.h"

#include <QTest>

#include <memory>

using namespace PageMarkup;

inline const QString lawyerSearchForm = QStringLiteral("https://directory.test/general_search");

// Long enough for every timer a run can leave behind.
constexpr qint64 aDay = 24 * 3600 * 1000;

inline Walk::State at(Walk::Step step)
{
    return Walk::At{step};
}

inline Walk::State finished(RunOutcome outcome)
{
    return Walk::Finished{outcome};
}

// Remembers what the run reported; refuses rows once acceptedRows have been written.
struct RecordingSink : RunSink
{
    void showStatus(const RunStatus &status) override
    {
        statuses << QStringLiteral("%1 - %2 : %3/%4件 取得中...")
                        .arg(status.className, status.area)
                        .arg(status.entriesDone)
                        .arg(status.hitCount);
        waits << status.waitSeconds;
    }
    void combinationStarted() override { ++combinations; }
    void progressed(const RunPosition &position) override { positions << position; }
    void pageUnread(const RunPosition &before, const QString &address) override { unread << qMakePair(before, address); }
    void searchEnded(const SearchTally &tally) override { searches << tally; }
    bool writeRow(const QStringList &values) override
    {
        ++writeAttempts;
        if (acceptedRows >= 0 && rows.size() >= acceptedRows)
            return false;
        rows << values;
        return true;
    }
    void FinishRun(RunOutcome outcome) override
    {
        outcomes << outcome;
        if (journal)
            *journal << QStringLiteral("finish %1").arg(int(outcome));
    }

    QStringList statuses;
    QList<qint64> waits; // of each status shown
    int combinations = 0;
    QList<QStringList> rows;
    int writeAttempts = 0;
    QList<RunOutcome> outcomes;
    QList<RunPosition> positions;
    QList<QPair<RunPosition, QString>> unread;
    QList<SearchTally> searches;
    int acceptedRows = -1;
    QStringList *journal = nullptr;
};

struct Rig
{
    QStringList journal;
    FakeBrowser list{QStringLiteral("list"), &journal};
    FakeBrowser detail{QStringLiteral("detail"), &journal};
    RecordingSink sink;
    ManualClock clock;
    PageSteps steps{list, detail, sink, clock};
    int detailsAnswered = 0; // by walkSearch

    Rig() { sink.journal = &journal; }
};

inline RunConditions Conditions(CsvMode mode = CsvMode::Lawyer)
{
    RunConditions conditions;
    conditions.mode = mode;
    conditions.origin = QUrl(QStringLiteral("https://directory.test"));
    conditions.classList = QList<int>{0};
    conditions.classNames = mode == CsvMode::Lawyer
                                ? QStringList{QStringLiteral(" 弁護士 "), QStringLiteral("外国法事務弁護士"), QStringLiteral("沖縄特別会員")}
                                : QStringList{QStringLiteral("弁護士法人"), QStringLiteral("外国法事務弁護士法人"), QStringLiteral("弁護士共同法人")};
    conditions.areaList = QStringList{QStringLiteral("東京都")};
    return conditions;
}

inline QString StatusText(const QString &area, int detailCount, int hitCount)
{
    return QStringLiteral("弁護士 - %1 : %2/%3件 取得中...").arg(area).arg(detailCount).arg(hitCount);
}

// Where a run can stand, each reached by the same road.
enum Stage {
    AtSearchForm,       // search form requested
    AtSearchFormText,   // its page text requested
    AtSearchSent,       // search submitted
    AtSortSent,         // sorted list requested (order 2)
    AtResultsText,      // result page text requested
    AtDetailPage,       // first of two detail pages requested
    AtDetailText,       // its page text requested
    AtNextDetailPage,   // the first read, the second detail page requested
    AtNextResultPage,   // the only detail read, the second result page requested
};

inline QList<int> Fields(const SearchCount &count)
{
    return {count.hits, count.hitsLater, count.written, count.unread, count.passedOver, count.seenTwice};
}

Q_DECLARE_METATYPE(Stage)
Q_DECLARE_METATYPE(CsvMode)

// A test class's rig, made afresh by its init, and the ways to a stage of a run.
class PageStepsRig
{
protected:
    std::unique_ptr<Rig> rig;

    void driveTo(Stage stage)
    {
        RunConditions conditions = Conditions();
        if (stage == AtSortSent)
            conditions.sortIndex = 2;
        rig->steps.start(conditions);
        if (stage == AtSearchForm)
            return;
        rig->list.completeNavigation();
        if (stage == AtSearchFormText)
            return;
        rig->list.answerPage(searchForm());
        if (stage == AtSearchSent)
            return;
        rig->list.arriveAt(QUrl(resultUrl()));
        if (stage == AtSortSent || stage == AtResultsText)
            return;
        if (stage == AtNextResultPage)
            rig->list.answerPage(resultList(7, {detail(1)}, QStringLiteral("?page=2")));
        else
            rig->list.answerPage(resultList(7, {detail(1), detail(2)}));
        if (stage == AtDetailPage)
            return;
        rig->detail.completeNavigation();
        if (stage == AtDetailText)
            return;
        rig->detail.answerPage(lawyer(QStringLiteral("山田太郎")));
    }

    // From the requested search form to the first result page of the current combination.
    void searchAndList(const QString &resultMarkup)
    {
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultMarkup);
    }

    void readDetail(const QString &markup)
    {
        rig->detail.completeNavigation();
        rig->detail.answerPage(markup);
    }

    bool detailRequested(int count)
    {
        return QTest::qWaitFor([&] { return rig->detail.navigations().size() == count; });
    }
};
