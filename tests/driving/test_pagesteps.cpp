/*
 * Tests the page steps that walk a run through a directory website. Two scripted browsers stand in
 * for real ones, one for the search form and result pages and one for detail pages; a manual clock
 * replaces time, and a recording sink keeps each status, row, position, tally and outcome. Each
 * test gets a fresh Rig from init, starts the steps with conditions from Conditions, then answers
 * navigations and page texts in the order the steps ask for them. driveTo reaches a named stage by
 * one fixed road, walkSearch answers whole searches, and snapshot shows that an event left no
 * trace.
 */
#include "driving/directorypages.h"
#include "driving/pagesteps.h"
#include "fakebrowser.h"
#include "manualclock.h"
#include "pagemarkup.h"
#include "walkprinting.h"

#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace PageMarkup;

namespace {

// The address the lawyer form is opened at for the origin Conditions sets; many checks compare
// list navigations against it, including counts of how often the search was begun again.
const QString lawyerSearchForm = QStringLiteral("https://directory.test/general_search");

// Long enough for every timer a run can leave behind.
constexpr qint64 aDay = 24 * 3600 * 1000;

Walk::State at(Walk::Step step)
{
    // Wraps a step as the walk state the steps report while waiting in it, so states compare with
    // QCOMPARE.
    return Walk::At{step};
}

Walk::State finished(RunOutcome outcome)
{
    // The walk state of a run that has ended with this outcome.
    return Walk::Finished{outcome};
}

// Remembers what the run reported; refuses rows once acceptedRows have been written.
struct RecordingSink : RunSink
{
    // Formats each status as the status line shows it, so whole strings compare with StatusText.
    // Conditions gives the first lawyer class with spaces around it, yet statuses are compared
    // with the bare name, so the steps must pass the name trimmed.
    void showStatus(const RunStatus &status) override
    {
        statuses << QStringLiteral("%1 - %2 : %3/%4件 取得中...")
                        .arg(status.className, status.area)
                        .arg(status.entriesDone)
                        .arg(status.hitCount);
        // Kept in step with statuses, so waits.last() is the wait announced by the latest status;
        // busyAnswers reads it.
        waits << status.waitSeconds;
    }
    void combinationStarted() override { ++combinations; }
    void progressed(const RunPosition &position) override { positions << position; }
    void pageUnread(const RunPosition &before, const QString &address) override { unread << qMakePair(before, address); }
    void searchEnded(const SearchTally &tally) override { searches << tally; }
    bool writeRow(const QStringList &values) override
    {
        // Counts every attempt, refused or not, so writeFailureEndsRun can show the steps tried
        // exactly one row past the limit and then no more.
        ++writeAttempts;
        // A negative acceptedRows accepts every row; 0 refuses even the first, as
        // lateEventsAfterFinishAreDropped uses to end a run with WriteFailed.
        if (acceptedRows >= 0 && rows.size() >= acceptedRows)
            return false;
        rows << values;
        return true;
    }
    void FinishRun(RunOutcome outcome) override
    {
        outcomes << outcome;
        // Logs into the journal the browsers share, so a finish can be ordered against browser
        // calls, as forcedStop and the silent-step test check.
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
    // -1: no limit.
    int acceptedRows = -1;
    // Set by Rig to its own journal.
    QStringList *journal = nullptr;
};

// Members are built in declaration order: the journal before the browsers that log into it, and
// the browsers, sink and clock before steps, which is built from them. A new Rig is a full reset
// of every browser, timer and count.
struct Rig
{
    QStringList journal;
    FakeBrowser list{QStringLiteral("list"), &journal};
    FakeBrowser detail{QStringLiteral("detail"), &journal};
    RecordingSink sink;
    ManualClock clock;
    PageSteps steps{list, detail, sink, clock};
    // How many detail navigations walkSearch has answered; kept in the Rig so a second walkSearch
    // in the same run goes on where the first stopped.
    int detailsAnswered = 0; // by walkSearch

    // The sink's finish lines go into the same journal as the two browsers' calls.
    Rig() { sink.journal = &journal; }
};

// One class and one area by default; tests append areas, change the class list, the sort or the
// start position on the copy they get.
RunConditions Conditions(CsvMode mode = CsvMode::Lawyer)
{
    RunConditions conditions;
    conditions.mode = mode;
    conditions.origin = QUrl(QStringLiteral("https://directory.test"));
    // Class 0 only: searchFormScripts shows that class 0 needs no label clicks, while 1 and 2
    // click label 0 and then their own.
    conditions.ctgrList = QList<int>{0};
    // The first lawyer class carries spaces; statuses and tallies still show it as the bare name.
    conditions.classNames = mode == CsvMode::Lawyer
                                ? QStringList{QStringLiteral(" 弁護士 "), QStringLiteral("外国法事務弁護士"), QStringLiteral("沖縄特別会員")}
                                : QStringList{QStringLiteral("弁護士法人"), QStringLiteral("外国法事務弁護士法人"), QStringLiteral("弁護士共同法人")};
    // Areas are searched one by one in this order for each class.
    conditions.areaList = QStringList{QStringLiteral("東京都")};
    return conditions;
}

QString StatusText(const QString &area, int detailCount, int hitCount)
{
    // Fixed to the first lawyer class. Example: StatusText("東京都", 1, 7) is the status after the
    // first detail of a search announcing 7 hits.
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

// The four things a browser can report, each sent by emitEvent with fixed content.
enum Event { ListNavigation, ListScript, DetailNavigation, DetailScript };

// What a detail page does when it is asked for.
enum DetailAnswer {
    Reads,          // loads and is read
    Fails,          // answers HTTP 500
    EndsElsewhere,  // a redirect brings another entry's page
    MovesAfterLoad, // loads, then its script moves to another entry's page before it is read
};

// The directory's number of an entry: entry 102 is entry 2 under another address.
QString NumberOf(int id)
{
    // Keeps the last two digits of the id, so entries 100 apart share a number. Example:
    // NumberOf(102) and NumberOf(2) are both 10002, and NumberOf(52) is 10052.
    return QString::number(10000 + id % 100);
}

int EntryOf(const QString &address)
{
    // Reads the id query item of a detail address; walkSearch relies on detail(id) carrying it. An
    // address without one gives 0.
    return QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("id")).toInt();
}

using DetailAnswers = QMap<int, int>; // entry id → DetailAnswer

QList<int> Fields(const SearchCount &count)
{
    // Flattens a count in the order the searchCounts data lists it: hits, hits later, written,
    // unread, passed over, seen twice.
    return {count.hits, count.hitsLater, count.written, count.unread, count.passedOver, count.seenTwice};
}

// Everything a test can see of a run. Equality of two snapshots means an event left no trace,
// which ignoredEvents and lateEventsAfterFinishAreDropped rely on.
struct Snapshot
{
    QStringList journal;
    QStringList statuses;
    QList<QStringList> rows;
    QList<RunOutcome> outcomes;
    int combinations;
    Walk::State state;
    bool running;

    // Compares member by member, so the journal's order counts and the walk state must be equal
    // too.
    bool operator==(const Snapshot &) const = default;
};

} // namespace

// Lets QTest::addColumn and QFETCH take these types as data columns.
Q_DECLARE_METATYPE(Stage)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(CsvMode)

class TestPageSteps : public QObject
{
    Q_OBJECT

private:
    // Made fresh in init and dropped in cleanup, so no test sees another's browsers, timers, clock
    // or journal.
    std::unique_ptr<Rig> rig;

    // Takes a run from start to the stage by one road, returning right after the last event the
    // stage needs. Example AtDetailText: start, form loaded, form text answered, result page
    // arrived, result text with two details answered so the first detail is requested, then the
    // detail's load completed; the steps now wait for its text.
    void driveTo(Stage stage)
    {
        RunConditions conditions = Conditions();
        // Only AtSortSent sorts, so only there is arriving at the result address followed by a
        // second list navigation instead of a request for its text.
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
        // AtSortSent and AtResultsText stop at the same point; which step the run is in follows
        // from the sort index set above.
        if (stage == AtSortSent || stage == AtResultsText)
            return;
        // AtNextResultPage lists one entry and links to page 2, so reading that entry sends the
        // list browser to result page 2; the other stages list two entries and no next page.
        if (stage == AtNextResultPage)
            rig->list.answerPage(resultList(7, {detail(1)}, QStringLiteral("?page=2")));
        else
            rig->list.answerPage(resultList(7, {detail(1), detail(2)}));
        if (stage == AtDetailPage)
            return;
        rig->detail.completeNavigation();
        if (stage == AtDetailText)
            return;
        // Reading the first of two details requests the second, which is AtNextDetailPage; for
        // AtNextResultPage the only detail is read and page 2 requested.
        rig->detail.answerPage(lawyer(QStringLiteral("山田太郎")));
    }

    void emitEvent(Event event)
    {
        // Sends content no stage expects from that browser: a list of 3 hits with entry 9, or a
        // lawyer page, so a reaction to it would show in the snapshot.
        switch (event) {
        case ListNavigation:
            rig->list.completeNavigation();
            break;
        case ListScript:
            rig->list.answerPage(resultList(3, {detail(9)}));
            break;
        case DetailNavigation:
            rig->detail.completeNavigation();
            break;
        case DetailScript:
            rig->detail.answerPage(lawyer(QStringLiteral("迷子")));
            break;
        }
    }

    // From the requested search form to the first result page of the current combination.
    void searchAndList(const QString &resultMarkup)
    {
        // Expects the search form requested and the default sort: form load, form text, arrival at
        // the result address, then the result page text given as markup.
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultMarkup);
    }

    void readDetail(const QString &markup)
    {
        // The steps read the page only if a detail is being waited for; otherwise the answers are
        // dropped.
        rig->detail.completeNavigation();
        rig->detail.answerPage(markup);
    }

    bool detailRequested(int count)
    {
        // Spins the event loop until the detail browser has exactly count navigations, up to
        // qWaitFor's default of five seconds; some requests follow a read later rather than within
        // the answering call.
        return QTest::qWaitFor([&] { return rig->detail.navigations().size() == count; });
    }

    // Walks a search through its result pages: the entries each page lists,
    // the count each announces, and how a detail page answers (read unless said).
    void walkSearch(const QList<QList<int>> &pages, const QList<int> &hits, const DetailAnswers &answers = {})
    {
        // A reference into the Rig, so answers given here are kept for the next walkSearch of the
        // same run.
        int &answered = rig->detailsAnswered;
        for (int p = 0; p < pages.size(); ++p) {
            QStringList addresses;
            for (int id : pages[p])
                addresses << detail(id);
            // Every page but the last links to the next one. Example: with two pages, page 1
            // carries ?page=2 and page 2 carries no link.
            const QString markup =
                resultList(hits[p], addresses, p + 1 < pages.size() ? QStringLiteral("?page=%1").arg(p + 2) : QString());
            if (p == 0) {
                searchAndList(markup);
            } else {
                // A later page must already be requested at its own result address, since the
                // steps turn the page only after the details before it.
                QCOMPARE(rig->list.navigations().last(), resultUrl(p + 1));
                rig->list.completeNavigation();
                rig->list.answerPage(markup);
            }
            // Answers until no request is left unanswered; answering one can request the next
            // within the call, growing the list this loop reads.
            while (rig->detail.navigations().size() > answered) {
                const int id = EntryOf(rig->detail.navigations().at(answered++));
                switch (answers.value(id, Reads)) {
                case Reads:
                    // The number follows the id, so entry 102 is written under the same number as
                    // entry 2.
                    readDetail(lawyer(QStringLiteral("氏名"), NumberOf(id)));
                    break;
                case Fails:
                    // Every retry of this id is a new navigation answered by the same rule, so a
                    // Fails entry fails all its attempts and ends unread.
                    rig->detail.completeNavigation(false, 500);
                    break;
                case EndsElsewhere:
                    // The navigation ends at entry id+50's address instead of the one requested.
                    rig->detail.arriveAt(QUrl(detail(id + 50)));
                    break;
                case MovesAfterLoad:
                    rig->detail.completeNavigation();
                    // The load is the requested page, but the location moves to entry id+50 and
                    // the text is that entry's page with its number; searchCounts checks that
                    // number 10052 is never written.
                    rig->detail.location = QUrl(detail(id + 50));
                    rig->detail.answerPage(lawyer(QStringLiteral("別人"), NumberOf(id + 50)));
                    break;
                }
            }
        }
    }

    QStringList numbersWritten() const
    {
        // Column 0 of each row, the entry's number; value(0) gives an empty string for an empty
        // row.
        QStringList numbers;
        for (const QStringList &row : rig->sink.rows)
            numbers << row.value(0);
        return numbers;
    }

    Snapshot snapshot() const
    {
        return {rig->journal,       rig->sink.statuses,     rig->sink.rows,         rig->sink.outcomes,
                rig->sink.combinations, rig->steps.state(), rig->steps.isRunning()};
    }

private slots:
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    // The form address is built on the origin, keeping a port, and corporations have a form page
    // of their own.
    void startOpensSearchForm_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("address");
        QTest::newRow("lawyers") << CsvMode::Lawyer << "https://directory.test" << lawyerSearchForm;
        QTest::newRow("corporations") << CsvMode::Corporation << "https://directory.test"
                                      << "https://directory.test/general_search/corporate_top";
        QTest::newRow("origin with port") << CsvMode::Lawyer << "http://127.0.0.1:8080"
                                          << "http://127.0.0.1:8080/general_search";
    }
    void startOpensSearchForm()
    {
        QFETCH(CsvMode, mode);
        QFETCH(QString, origin);
        QFETCH(QString, address);
        RunConditions conditions = Conditions(mode);
        conditions.origin = QUrl(origin);
        rig->steps.start(conditions);
        // Starting only asks the list browser for the form; nothing else happens until a browser
        // reports back.
        QCOMPARE(rig->list.calls, QStringList{"navigate " + address});
        QVERIFY(rig->detail.calls.isEmpty());
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchForm));
        QVERIFY(rig->steps.isRunning());
    }

    void searchFormLoadRunsPageText()
    {
        driveTo(AtSearchFormText);
        // Once the form loads, the steps ask for its text with the page text script and wait in
        // SearchFormText.
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchFormText));
    }

    void emptySearchFormResultChangesNothing()
    {
        driveTo(AtSearchFormText);
        // An empty answer, unlike answerPage, brings no page; the steps keep waiting for the text
        // instead of taking the form as read, and only the step time-out ends the wait.
        rig->list.answer(QString());
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchFormText));
        QVERIFY(rig->steps.isRunning());
    }

    void searchFormScripts_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("scripts");
        // The area is set by its own script before the search button is clicked; class 0 adds
        // nothing before it, and the other classes click label 0 and then their own label first.
        const QString area = SearchFieldScript(QStringLiteral("東京都"));
        const QString button = QStringLiteral("document.getElementById('buttonSearch').click()");
        const QString firstLabel = QStringLiteral("document.getElementsByClassName('checkboxLabel')[0].click()");
        QTest::newRow("class 0") << 0 << QStringList{area, button};
        QTest::newRow("class 1") << 1
                                 << QStringList{firstLabel, "document.getElementsByClassName('checkboxLabel')[1].click()", area, button};
        QTest::newRow("class 2") << 2
                                 << QStringList{firstLabel, "document.getElementsByClassName('checkboxLabel')[2].click()", area, button};
    }
    void searchFormScripts()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, scripts);
        RunConditions conditions = Conditions();
        conditions.ctgrList = QList<int>{entry};
        rig->steps.start(conditions);
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        // The search scripts follow the page text script, and the state moves to SearchSent
        // without a new navigation from the steps; what comes next is the list browser's arrival.
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript} + scripts);
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchSent));
        QCOMPARE(rig->list.navigations().size(), 1);
    }

    void challengePage_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isChallenge");
        // A line counts as a challenge only with a lowercase div followed by a space and the exact
        // quoted value g-recaptcha in any attribute; a tab, a second class in that value, an
        // uppercase tag or another element does not.
        QTest::newRow("div with the class") << "<div class=\"g-recaptcha\" data-sitekey=\"k\"></div>" << true;
        QTest::newRow("indented") << "    <div class=\"g-recaptcha\">" << true;
        QTest::newRow("in another attribute") << "<div id=\"c\" data-kind=\"g-recaptcha\">" << true;
        QTest::newRow("div without attributes") << "<div><span class=\"g-recaptcha\"></span></div>" << false;
        QTest::newRow("tab after div") << "<div\tclass=\"g-recaptcha\">" << false;
        QTest::newRow("another class follows") << "<div class=\"g-recaptcha widget\">" << false;
        QTest::newRow("upper-case tag") << "<DIV class=\"g-recaptcha\">" << false;
        QTest::newRow("not a div") << "<span class=\"g-recaptcha\"></span>" << false;
    }
    void challengePage()
    {
        QFETCH(QString, line);
        QFETCH(bool, isChallenge);
        driveTo(AtSearchFormText);
        // Given as the form's text, in place of searchForm().
        rig->list.answerPage(challenge(line));
        if (isChallenge) {
            QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Challenge});
            QCOMPARE(rig->steps.state(), finished(RunOutcome::Challenge));
            QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
            QVERIFY(!rig->steps.isRunning());
        } else {
            QVERIFY(rig->sink.outcomes.isEmpty());
            // Not a challenge: the page text script and the two search scripts of class 0, three
            // in all.
            QCOMPARE(rig->list.scripts().size(), 3);
            QCOMPARE(rig->steps.state(), at(Walk::Step::SearchSent));
        }
    }

    void sortOrder_data()
    {
        QTest::addColumn<int>("sortIndex");
        QTest::addColumn<QString>("suffix");
        // Only index 0 keeps the first result page. Every other index, -1 included, requests the
        // result address again with its suffix, and -1 adds none, so that address is loaded twice.
        QTest::newRow("number ascending") << 0 << QString();
        QTest::newRow("number descending") << 1 << "&sort=number&direction=desc";
        QTest::newRow("name ascending") << 2 << "&sort=name&direction=asc";
        QTest::newRow("name descending") << 3 << "&sort=name&direction=desc";
        QTest::newRow("bar ascending") << 4 << "&sort=bar&direction=asc";
        QTest::newRow("bar descending") << 5 << "&sort=bar&direction=desc";
        QTest::newRow("none checked") << -1 << "";
    }
    void sortOrder()
    {
        QFETCH(int, sortIndex);
        QFETCH(QString, suffix);
        RunConditions conditions = Conditions();
        conditions.sortIndex = sortIndex;
        rig->steps.start(conditions);
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        // The sorted list is a second list navigation; its text is asked for only once it loads.
        if (sortIndex != 0) {
            QCOMPARE(rig->list.navigations(), (QStringList{lawyerSearchForm, resultUrl() + suffix}));
            QCOMPARE(rig->steps.state(), at(Walk::Step::SortSent));
            rig->list.completeNavigation();
        }
        QCOMPARE(rig->list.navigations().size(), sortIndex == 0 ? 1 : 2);
        QCOMPARE(rig->list.scripts().last(), pageTextScript);
        QCOMPARE(rig->steps.state(), at(Walk::Step::ResultText));
    }

    // The events for which the page steps do nothing in the step they are in.
    void ignoredEvents_data()
    {
        // Each row pairs a stage with an event from the browser the step is not waiting on, or of
        // a kind that step is not waiting for.
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Event>("event");
        QTest::newRow("search sent, list script") << AtSearchSent << ListScript;
        QTest::newRow("sort sent, list script") << AtSortSent << ListScript;
        QTest::newRow("results, list navigation while a detail loads") << AtDetailPage << ListNavigation;
        QTest::newRow("results, list navigation while its text is awaited") << AtResultsText << ListNavigation;
        QTest::newRow("search form, detail navigation") << AtSearchFormText << DetailNavigation;
        QTest::newRow("search sent, detail navigation") << AtSearchSent << DetailNavigation;
        QTest::newRow("sort sent, detail navigation") << AtSortSent << DetailNavigation;
        QTest::newRow("search sent, detail script") << AtSearchSent << DetailScript;
        QTest::newRow("detail loading, detail script") << AtDetailPage << DetailScript;
        QTest::newRow("detail text awaited, list script") << AtDetailText << ListScript;
        QTest::newRow("next detail page, list script") << AtNextDetailPage << ListScript;
        QTest::newRow("next result page, detail navigation") << AtNextResultPage << DetailNavigation;
    }
    void ignoredEvents()
    {
        QFETCH(Stage, stage);
        QFETCH(Event, event);
        driveTo(stage);
        // Taken once the stage is reached; the event must leave journal, sink and state as they
        // were.
        const Snapshot before = snapshot();
        emitEvent(event);
        QVERIFY(snapshot() == before);
        QVERIFY(rig->steps.isRunning());
    }

    // A stop asked for while a page is awaited ends the run at once, and one
    // asked for while a page text is awaited at the next page load heard of.
    void stopEndsRunBeforeAnyFurtherStep_data()
    {
        // atOnce is true where a page load is awaited and false where a page text is awaited; in
        // that case the run first moves to Stopping and finishes at the next event heard.
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Event>("event");
        QTest::addColumn<RunOutcome>("state");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("search form") << AtSearchForm << ListNavigation << RunOutcome::Cancelled << true;
        QTest::newRow("search form text") << AtSearchFormText << ListNavigation << RunOutcome::Cancelled << false;
        QTest::newRow("search sent") << AtSearchSent << ListNavigation << RunOutcome::Cancelled << true;
        QTest::newRow("sort sent") << AtSortSent << ListNavigation << RunOutcome::Cancelled << true;
        QTest::newRow("results, list") << AtResultsText << ListNavigation << RunOutcome::Cancelled << false;
        QTest::newRow("results, detail") << AtDetailPage << DetailNavigation << RunOutcome::Cancelled << true;
        QTest::newRow("detail text, detail") << AtDetailText << DetailNavigation << RunOutcome::Cancelled << false;
        QTest::newRow("next detail page") << AtNextDetailPage << DetailNavigation << RunOutcome::Cancelled << true;
        QTest::newRow("next result page") << AtNextResultPage << ListNavigation << RunOutcome::Cancelled << true;
        QTest::newRow("closing") << AtDetailPage << DetailNavigation << RunOutcome::Closing << true;
    }
    void stopEndsRunBeforeAnyFurtherStep()
    {
        QFETCH(Stage, stage);
        QFETCH(Event, event);
        QFETCH(RunOutcome, state);
        QFETCH(bool, atOnce);
        driveTo(stage);
        // Kept to build the Stopping state, which holds the step the run stood in and the outcome
        // asked for.
        const Walk::State before = rig->steps.state();
        const int navigations = rig->list.navigations().size() + rig->detail.navigations().size();
        const int scripts = rig->list.scripts().size() + rig->detail.scripts().size();
        const int rows = rig->sink.rows.size();
        rig->steps.requestStop(state);
        // Waiting for a load, the outcome is reported during requestStop; waiting for a text, the
        // sink hears nothing yet.
        QCOMPARE(rig->sink.outcomes.size(), atOnce ? 1 : 0);
        if (!atOnce)
            QCOMPARE(rig->steps.state(), Walk::State(Walk::Stopping{std::get<Walk::At>(before).step, state}));
        // The event that would have moved the run on only finishes it, or is dropped when the run
        // already ended: no navigation, script or row is added after the stop.
        emitEvent(event);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{state});
        QCOMPARE(rig->list.navigations().size() + rig->detail.navigations().size(), navigations);
        QCOMPARE(rig->list.scripts().size() + rig->detail.scripts().size(), scripts);
        QCOMPARE(rig->steps.state(), finished(state));
        QVERIFY(!rig->steps.isRunning());
        QCOMPARE(rig->sink.rows.size(), rows);
    }

    // The form's text is read, but no search is sent for a run that is stopping.
    void cancelDuringSearchFormEndsBeforeTheSearch()
    {
        driveTo(AtSearchFormText);
        rig->steps.requestStop(RunOutcome::Cancelled);
        // The form's text comes after the stop; the run ends there, and the search scripts are
        // never sent.
        rig->list.answerPage(searchForm());
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
    }

    void cancelBeforeResultListEndsRun()
    {
        driveTo(AtResultsText);
        rig->steps.requestStop(RunOutcome::Cancelled);
        // The result text is answered after the stop, but no detail is requested from it.
        rig->list.answerPage(resultList(7, {detail(1)}));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        QVERIFY(rig->detail.navigations().isEmpty());
    }

    // A page whose text has arrived is read whole; the stop comes at the next step.
    void cancelWhileDetailTextAwaitedEndsAfterReader()
    {
        driveTo(AtDetailText);
        rig->steps.requestStop(RunOutcome::Cancelled);
        rig->detail.answerPage(lawyer(QStringLiteral("山田太郎")));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        // The row is written from the text that came, with the page's address as its last column.
        QCOMPARE(rig->sink.rows.size(), 1);
        QCOMPARE(rig->sink.rows.first().at(4), QStringLiteral("山田太郎"));
        QCOMPARE(rig->sink.rows.first().last(), QStringLiteral("https://directory.test/detail"));
        // A day on the clock fires any timer left behind, yet no second detail is requested.
        rig->clock.advance(aDay);
        QCOMPARE(rig->detail.navigations(), QStringList{detail(1)});
    }

    // A search form or result page that fails to load is loaded again, three
    // times in all; then the run ends for want of a response. A search is sent
    // again from its form.
    void failedListPagesAreLoadedAgain_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("failures");
        // One failure is recovered by the reload; three spend every attempt. A search or sorted
        // list is begun again from its form, so their reload goes to the form address rather than
        // the result address.
        for (int failures : {1, 3}) {
            const QByteArray suffix = failures == 1 ? ", recovered" : ", for good";
            QTest::newRow("search form" + suffix) << AtSearchForm << lawyerSearchForm << failures;
            QTest::newRow("search, sent again from its form" + suffix) << AtSearchSent << lawyerSearchForm << failures;
            QTest::newRow("sorted list, sent again from its form" + suffix) << AtSortSent << lawyerSearchForm << failures;
            QTest::newRow("following result page" + suffix) << AtNextResultPage << resultUrl(2) << failures;
        }
    }
    void failedListPagesAreLoadedAgain()
    {
        QFETCH(Stage, stage);
        QFETCH(QString, again);
        QFETCH(int, failures);
        driveTo(stage);
        if (stage == AtNextResultPage)
            QCOMPARE(rig->list.navigations().last(), again);
        const int rows = rig->sink.rows.size();
        // Each failure but the third reloads the same address at once; the third ends the run, so
        // the loop leaves before looking for a reload.
        for (int attempt = 1; attempt <= failures; ++attempt) {
            const int requested = rig->list.navigations().size();
            rig->list.completeNavigation(false, 500);
            if (attempt == 3)
                break;
            QCOMPARE(rig->list.navigations().size(), requested + 1);
            QCOMPARE(rig->list.navigations().last(), again);
        }
        if (failures == 3) {
            QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::NoResponse});
        } else {
            // The reload answers normally: the steps ask for the page's text and report no
            // outcome.
            rig->list.completeNavigation();
            QVERIFY(rig->sink.outcomes.isEmpty());
            QCOMPARE(rig->list.scripts().last(), pageTextScript);
        }
        QCOMPARE(rig->sink.rows.size(), rows);
    }

    // However the first result page fails, each way back to it goes through the
    // search form and spends the same three attempts.
    void searchThatNeverShowsItsResultsEndsTheRun_data()
    {
        QTest::addColumn<int>("sortIndex");
        // Each row makes the first result page fail three times in the way named; a redirect loop
        // fails with Browser::TooManyHopsStatus.
        QTest::addColumn<int>("errorStatus"); // 0: the page never finishes
        QTest::newRow("server error") << 0 << 500;
        QTest::newRow("redirect loop") << 0 << int(Browser::TooManyHopsStatus);
        QTest::newRow("never finishes") << 0 << 0;
        QTest::newRow("sorted list, server error") << 2 << 500;
        QTest::newRow("sorted list never finishes") << 2 << 0;
    }
    void searchThatNeverShowsItsResultsEndsTheRun()
    {
        QFETCH(int, sortIndex);
        QFETCH(int, errorStatus);
        constexpr int stepTimeout = 200;
        // A short step time-out lets one clock advance make a silent step fail.
        rig->steps.setStepTimeoutMs(stepTimeout);
        RunConditions conditions = Conditions();
        conditions.sortIndex = sortIndex;
        rig->steps.start(conditions);
        // Counts how often the form was requested, since every attempt at the results begins again
        // there.
        const auto formRequests = [this] { return rig->list.navigations().count(lawyerSearchForm); };
        for (int round = 1; round <= 3; ++round) {
            QCOMPARE(formRequests(), round);
            rig->list.completeNavigation();
            rig->list.answerPage(searchForm());
            // With a sort, the arrival is followed by the sorted list's navigation, which is the
            // one that fails here.
            if (sortIndex != 0)
                rig->list.arriveAt(QUrl(resultUrl()));
            if (errorStatus != 0)
                rig->list.completeNavigation(false, errorStatus);
            else
                rig->clock.advance(stepTimeout);
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::NoResponse});
        QCOMPARE(formRequests(), 3);
        QVERIFY(rig->detail.navigations().isEmpty());
        // What the run that had no response says of its last page.
        const PageFailure last = rig->steps.lastFailure();
        // timedOut only when no status came; status is the HTTP status, or 0 on a time-out, and
        // the address names the last page tried.
        QCOMPARE(last.timedOut, errorStatus == 0);
        QCOMPARE(last.status, errorStatus);
        QVERIFY(!last.address.isEmpty());
    }

    // An interrupted run of seven entries done, five to a page, goes on after
    // its last entry on the page that holds it, wherever that entry went. An
    // entry listed again on the second page is not counted twice.
    void continuesAfterTheLastEntryDone_data()
    {
        QTest::addColumn<QList<int>>("pageTwo"); // the entries result page 2 lists now
        QTest::addColumn<QString>("next");       // the detail page requested first
        QTest::addColumn<int>("countBefore");    // the status count when it is requested
        QTest::addColumn<bool>("listChanged");
        // The run resumes after the seventh entry done in the second area. Page 1 holds entries 1
        // to 5, so the seventh is looked for on page 2: at its place, shifted, gone (resume at the
        // eighth place, entry 18), or last on the page (go to page 3).
        QTest::newRow("where it was") << QList<int>{6, 7, 8, 9, 10} << detail(8) << 7 << false;
        QTest::newRow("one place on") << QList<int>{5, 6, 7, 8, 9} << detail(8) << 7 << true;
        QTest::newRow("gone: at the recorded place") << QList<int>{16, 17, 18, 19, 20} << detail(18) << 7 << true;
        QTest::newRow("last of its page: the next page") << QList<int>{3, 4, 5, 6, 7} << resultUrl(3) << 7 << true;
    }
    void continuesAfterTheLastEntryDone()
    {
        QFETCH(QList<int>, pageTwo);
        QFETCH(QString, next);
        QFETCH(int, countBefore);
        QFETCH(bool, listChanged);
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        // Class 0, area 1 (大阪府), seven entries done, the last one at detail(7).
        conditions.continueAfter = RunPosition{0, 1, 7, detail(7)};
        rig->steps.start(conditions);
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        QVERIFY(rig->list.scripts().contains(SearchFieldScript(QStringLiteral("大阪府"))));
        rig->list.arriveAt(QUrl(resultUrl()));
        // Every entry on page 1 comes before the seventh, so no detail is requested and the steps
        // turn to page 2.
        rig->list.answerPage(resultList(20, {detail(1), detail(2), detail(3), detail(4), detail(5)}, "?page=2"));
        // QTRY because the next page may be requested later than this call.
        QTRY_COMPARE(rig->list.navigations().last(), resultUrl(2));
        QVERIFY(rig->detail.navigations().isEmpty());
        rig->list.completeNavigation();
        QStringList addresses;
        for (int id : pageTwo)
            addresses << detail(id);
        rig->list.answerPage(resultList(20, addresses, "?page=3"));
        if (next == resultUrl(3)) {
            QTRY_COMPARE(rig->list.navigations().last(), next);
            QVERIFY(rig->detail.navigations().isEmpty());
        } else {
            QCOMPARE(rig->detail.navigations(), QStringList{next});
        }
        // The status still counts 7 of 20 for 大阪府 before the eighth entry is read.
        QCOMPARE(rig->sink.statuses.last(), StatusText(QStringLiteral("大阪府"), countBefore, 20));
        // Changed whenever entry 7 is not at the place recorded for it.
        QCOMPARE(rig->steps.listChangedSinceInterruption(), listChanged);
        QVERIFY(rig->sink.rows.isEmpty());
    }

    // After every detail page and at every further combination the run says where it stands.
    void progressIsReported()
    {
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        rig->steps.start(conditions);
        // Two areas, so finishing the first search starts a second combination.
        searchAndList(resultList(2, {detail(1), detail(2)}));
        readDetail(lawyer(QStringLiteral("一")));
        QVERIFY(detailRequested(2));
        readDetail(lawyer(QStringLiteral("二")));
        // The second list navigation is the form for 大阪府.
        QTRY_COMPARE(rig->list.navigations().size(), 2);
        // After each detail: class 0, area 0, entries done, the page just read, and a count of 2
        // hits with 1 or 2 written; the new combination reports area 1 with nothing done and no
        // address.
        const QList<RunPosition> expected{{0, 0, 1, detail(1), {2, 0, 1}}, {0, 0, 2, detail(2), {2, 0, 2}}, {0, 1, 0, QString()}};
        QCOMPARE(rig->sink.positions, expected);
    }

    // A page that answers without a detail table is loaded again like a failed
    // one, then counted unread; it writes no line.
    void pageWithoutDetailTable_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<QString>("page");
        QTest::newRow("lawyer, empty body") << CsvMode::Lawyer << "<html><head></head><body></body></html>";
        QTest::newRow("lawyer, maintenance page") << CsvMode::Lawyer
                                                  << "<html lang=\"ja\">\n<h1>メンテナンス中です</h1>\n</html>";
        QTest::newRow("corporation, head only") << CsvMode::Corporation
                                                << "<html lang=\"ja\">\n<dl>\n<dt>法人名</dt>\n<dd>X</dd>\n</dl>\n</html>";
    }
    void pageWithoutDetailTable()
    {
        QFETCH(CsvMode, mode);
        QFETCH(QString, page);
        rig->steps.start(Conditions(mode));
        searchAndList(resultList(2, {detail(1), detail(2)}, QString(), mode));
        // Entry 1 gets three attempts, each answered with the page lacking a table; the fourth
        // request goes to entry 2.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(detailRequested(attempt));
            readDetail(page);
        }
        QVERIFY(detailRequested(4));
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(1), detail(1), detail(1), detail(2)}));
        QVERIFY(rig->sink.rows.isEmpty());
        // The table-less page counts once, after its third attempt.
        QCOMPARE(rig->steps.unreadPages(), 1);
        readDetail(mode == CsvMode::Lawyer ? lawyer(QStringLiteral("二")) : corporation());
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        // corporation() writes one row per office, two here.
        QCOMPARE(rig->sink.rows.size(), mode == CsvMode::Lawyer ? 1 : 2);
    }

    void resultListStartsFirstDetailAtOnce()
    {
        driveTo(AtDetailPage);
        // The first detail is requested within the same call that answered the result text.
        QCOMPARE(rig->detail.calls, QStringList{"navigate " + detail(1)});
        QCOMPARE(rig->steps.state(), at(Walk::Step::DetailPage));
        rig->detail.completeNavigation();
        QCOMPARE(rig->detail.scripts(), QStringList{pageTextScript});
        QCOMPARE(rig->steps.state(), at(Walk::Step::DetailText));
    }

    void resultListWithoutEntries_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("areas");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<RunOutcome>>("outcomes");
        // hits -1 means the page shows no count. No entries with no count or a count of 0 shows 0
        // of 0; a count of 4 with no entry shows no status. Either way the combination ends: the
        // run completes, or the next area's form is requested.
        const QString noneRead = StatusText(QStringLiteral("東京都"), 0, 0);
        QTest::newRow("no count, last combination") << -1 << 1 << QStringList{noneRead} << QList<RunOutcome>{RunOutcome::Completed};
        QTest::newRow("no count, next combination") << -1 << 2 << QStringList{noneRead} << QList<RunOutcome>{};
        QTest::newRow("count of 0") << 0 << 2 << QStringList{noneRead} << QList<RunOutcome>{};
        QTest::newRow("a count but no entry") << 4 << 2 << QStringList{} << QList<RunOutcome>{};
    }
    void resultListWithoutEntries()
    {
        QFETCH(int, hits);
        QFETCH(int, areas);
        QFETCH(QStringList, statuses);
        QFETCH(QList<RunOutcome>, outcomes);
        RunConditions conditions = Conditions();
        if (areas == 2)
            conditions.areaList << QStringLiteral("大阪府");
        rig->steps.start(conditions);
        searchAndList(resultList(hits, {}));
        QCOMPARE(rig->sink.statuses, statuses);
        QCOMPARE(rig->sink.outcomes, outcomes);
        QVERIFY(rig->detail.navigations().isEmpty());
        if (outcomes.isEmpty()) {
            QCOMPARE(rig->steps.state(), at(Walk::Step::SearchForm));
            QCOMPARE(rig->list.navigations(), (QStringList{lawyerSearchForm, lawyerSearchForm}));
            // combinations counts only combinations begun after the first, as combinationsInOrder
            // shows with 0 to 3 over four.
            QCOMPARE(rig->sink.combinations, 1);
        } else {
            QCOMPARE(rig->steps.state(), finished(outcomes.first()));
            QCOMPARE(rig->sink.combinations, 0);
        }
    }

    void detailPageIsReadAndWritten_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<QString>("markup");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("values");
        // Column 4 holds a lawyer's name; a corporation writes one row per office, its office in
        // column 5.
        QTest::newRow("lawyer") << CsvMode::Lawyer << lawyer(QStringLiteral("山田太郎")) << 4
                                << QStringList{QStringLiteral("山田太郎")};
        QTest::newRow("corporation, two offices") << CsvMode::Corporation << corporation() << 5
                                                  << QStringList{QStringLiteral("本店"), QStringLiteral("支店")};
    }
    void detailPageIsReadAndWritten()
    {
        QFETCH(CsvMode, mode);
        QFETCH(QString, markup);
        QFETCH(int, column);
        QFETCH(QStringList, values);
        rig->steps.start(Conditions(mode));
        searchAndList(resultList(7, {detail(1)}, QString(), mode));
        QCOMPARE(rig->detail.navigations(), QStringList{detail(1)});
        readDetail(markup);
        // One row per value: one for the lawyer, two for the corporation.
        QCOMPARE(rig->sink.rows.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(rig->sink.rows.at(i).at(column), values.at(i));
            QCOMPARE(rig->sink.rows.at(i).last(), QStringLiteral("https://directory.test/detail"));
        }
        // A single combination ends as soon as its list is done.
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        // No second combination was begun.
        QCOMPARE(rig->sink.combinations, 0);
        QCOMPARE(rig->steps.state(), finished(RunOutcome::Completed));
        // Nothing unread when every detail answered with its table.
        QCOMPARE(rig->steps.unreadPages(), 0);
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QList<bool>>("pagesWithText");
        QTest::addColumn<QStringList>("statuses");
        const QString tokyo = QStringLiteral("東京都");
        // No count shows as 0 hits. A page answered with nothing writes no row and adds no status,
        // so three pages with the middle one empty give statuses numbered 1 and 2.
        QTest::newRow("counted") << 0 << 7 << QList<bool>{true, true} << QStringList{StatusText(tokyo, 1, 7), StatusText(tokyo, 2, 7)};
        QTest::newRow("no count") << 0 << -1 << QList<bool>{true, true}
                                  << QStringList{StatusText(tokyo, 1, 0), StatusText(tokyo, 2, 0)};
        QTest::newRow("empty page keeps the text") << 0 << 7 << QList<bool>{true, false, true}
                                                   << QStringList{StatusText(tokyo, 1, 7), StatusText(tokyo, 2, 7)};
        // Class 2 shows its own name, taken from the classNames list.
        QTest::newRow("class 2") << 2 << 3 << QList<bool>{true} << QStringList{QStringLiteral("沖縄特別会員 - 東京都 : 1/3件 取得中...")};
    }
    void statusTexts()
    {
        QFETCH(int, entry);
        QFETCH(int, hits);
        QFETCH(QList<bool>, pagesWithText);
        QFETCH(QStringList, statuses);
        RunConditions conditions = Conditions();
        conditions.ctgrList = QList<int>{entry};
        rig->steps.start(conditions);
        QStringList addresses;
        for (int i = 0; i < pagesWithText.size(); ++i)
            addresses << detail(i + 1);
        searchAndList(resultList(hits, addresses));
        for (int i = 0; i < pagesWithText.size(); ++i) {
            QVERIFY(detailRequested(i + 1));
            rig->detail.completeNavigation();
            if (pagesWithText.at(i))
                rig->detail.answerPage(lawyer(QStringLiteral("氏名")));
            else
                rig->detail.answer(QString());
        }
        QCOMPARE(rig->sink.statuses, statuses);
        QCOMPARE(rig->sink.rows.size(), int(pagesWithText.count(true)));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
    }

    void combinationsInOrder()
    {
        // Classes outer, areas inner: class 0 with each area, then class 1 with each area.
        RunConditions conditions = Conditions();
        conditions.ctgrList = QList<int>{0, 1};
        conditions.areaList = QStringList{QStringLiteral("東京都"), QStringLiteral("大阪府")};
        rig->steps.start(conditions);
        QStringList searched;
        QList<int> combinationsSeen;
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(rig->steps.state(), at(Walk::Step::SearchForm));
            QCOMPARE(rig->list.navigations().size(), k + 1);
            QCOMPARE(rig->list.navigations().last(), lawyerSearchForm);
            combinationsSeen << rig->sink.combinations;
            const int before = rig->list.scripts().size();
            searchAndList(resultList(0, {}));
            // Between the two page texts: the search scripts, the area second to last.
            const QStringList scripts = rig->list.scripts().mid(before + 1, rig->list.scripts().size() - before - 2);
            // scripts.size() - 2 is the area script, just before the search button.
            searched << QStringLiteral("%1 scripts, %2").arg(scripts.size()).arg(scripts.at(scripts.size() - 2));
        }
        const auto search = [](int scripts, const QString &area) {
            return QStringLiteral("%1 scripts, %2").arg(scripts).arg(SearchFieldScript(area));
        };
        // Two scripts for class 0; four for class 1, whose two label clicks come first.
        QCOMPARE(searched, (QStringList{search(2, "東京都"), search(2, "大阪府"), search(4, "東京都"), search(4, "大阪府")}));
        // Read before each search begins, so the first combination is 0 and the fourth 3.
        QCOMPARE(combinationsSeen, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(rig->sink.combinations, 3);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
    }

    void pagingThroughResultPages()
    {
        const QString person = lawyer(QStringLiteral("氏名"));
        rig->steps.start(Conditions());
        // The pages announce 5, 99 and no count, yet every status says 5: the first page's count
        // holds for the whole search.
        searchAndList(resultList(5, {detail(1), detail(2)}, QStringLiteral("?page=2")));
        readDetail(person);
        QVERIFY(detailRequested(2));
        readDetail(person);
        // The following page, in the list browser.
        QCOMPARE(rig->list.navigations().size(), 2);
        QCOMPARE(rig->list.navigations().last(), resultUrl(2));
        QCOMPARE(rig->steps.state(), at(Walk::Step::ResultPage));
        rig->list.completeNavigation();
        QCOMPARE(rig->list.scripts().last(), pageTextScript);
        rig->list.answerPage(resultList(99, {detail(3), detail(4)}, QStringLiteral("?page=3")));
        // The first detail of page 2 is requested as soon as its text is read.
        QCOMPARE(rig->detail.navigations().size(), 3);
        readDetail(person);
        QVERIFY(detailRequested(4));
        readDetail(person);
        QTRY_COMPARE(rig->list.navigations().size(), 3);
        QCOMPARE(rig->list.navigations().last(), resultUrl(3));
        rig->list.completeNavigation();
        // The last page shows no count and no link; reading its only entry completes the run.
        rig->list.answerPage(resultList(-1, {detail(5)}));
        readDetail(person);
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(1), detail(2), detail(3), detail(4), detail(5)}));
        const QString tokyo = QStringLiteral("東京都");
        QCOMPARE(rig->sink.statuses, (QStringList{StatusText(tokyo, 1, 5), StatusText(tokyo, 2, 5), StatusText(tokyo, 3, 5),
                                                  StatusText(tokyo, 4, 5), StatusText(tokyo, 5, 5)}));
        QCOMPARE(rig->sink.rows.size(), 5);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.combinations, 0);
    }

    // A result list that leads back to a page read, off the directory, to an
    // address the browser refuses, to a page that brings no entry not listed
    // before, or to more entries than its hit count ends its area; the other
    // areas are still read, no entry is read twice, and the run does not end
    // as a normal completion.
    void listThatCannotBeFollowed_data()
    {
        QTest::addColumn<QString>("pageTwo"); // the first page's link to its next
        QTest::addColumn<bool>("pageTwoRefused");
        QTest::addColumn<int>("hitCount");
        QTest::addColumn<int>("pageTwoEntry"); // the entry the second page shows
        QTest::addColumn<QString>("pageThree"); // the second page's link to its next
        QTest::addColumn<int>("rows");
        // Page two links back to page one; an absolute link leaves the directory's host or port;
        // the browser refuses page two; page two brings only entry 1 again; page two holds entry 2
        // though one hit was announced. Every case ends the first area.
        QTest::newRow("back to a page already read") << "?page=2" << false << 3 << 2 << "?page=1" << 2;
        QTest::newRow("off the directory") << "https://elsewhere.test/general_search/result?page=2" << false << 3 << 0
                                           << "" << 1;
        QTest::newRow("other port of the directory's host")
            << "https://directory.test:8443/general_search/result?page=2" << false << 3 << 0 << "" << 1;
        QTest::newRow("refused on the way") << "?page=2" << true << 3 << 0 << "" << 1;
        QTest::newRow("same list again, query changed") << "?page=1&x=1" << false << 3 << 1 << "?page=1&x=2" << 1;
        QTest::newRow("more entries than hits") << "?page=2" << false << 1 << 2 << "?page=3" << 1;
    }
    void listThatCannotBeFollowed()
    {
        QFETCH(QString, pageTwo);
        QFETCH(bool, pageTwoRefused);
        QFETCH(int, hitCount);
        QFETCH(int, pageTwoEntry);
        QFETCH(QString, pageThree);
        QFETCH(int, rows);
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        rig->steps.start(conditions);
        searchAndList(resultList(hitCount, {detail(1)}, pageTwo));
        readDetail(lawyer(QStringLiteral("一")));
        // Only relative links are followed here; the absolute ones end the area without any list
        // navigation.
        if (pageTwo.startsWith(u'?')) {
            QCOMPARE(rig->list.navigations().last(), QUrl(resultUrl()).resolved(QUrl(pageTwo)).toString());
            if (pageTwoRefused) {
                rig->list.completeNavigation(false, Browser::RefusedAddressStatus);
            } else {
                rig->list.completeNavigation();
                rig->list.answerPage(resultList(hitCount, {detail(pageTwoEntry)}, pageThree));
                // Page two's entry is read only if the steps request it: a new entry within the
                // count.
                if (rig->detail.navigations().size() == 2)
                    readDetail(lawyer(QStringLiteral("二")));
            }
        }
        // The next area, searched as usual.
        QCOMPARE(rig->list.navigations().last(), lawyerSearchForm);
        QCOMPARE(rig->sink.combinations, 1);
        searchAndList(resultList(0, {}));
        // ListNotFollowed replaces Completed even though the second area ended as usual.
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::ListNotFollowed});
        QCOMPARE(rig->sink.rows.size(), rows);
        // removeDuplicates returns how many it removed, so 0 means no detail address was requested
        // twice.
        QCOMPARE(rig->detail.navigations().removeDuplicates(), 0);
        for (const QString &address : rig->list.navigations())
            QVERIFY2(address.startsWith(QStringLiteral("https://directory.test/")), qPrintable(address));
        QCOMPARE(rig->list.navigations().count(resultUrl(1)), 0); // the link back is not followed
        // Page two is requested at most once.
        QVERIFY(rig->list.navigations().count(resultUrl(2)) <= 1);
    }

    void startPositionInSecondPage()
    {
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        conditions.startEntry = 5;
        rig->steps.start(conditions);
        searchAndList(resultList(8, {detail(1), detail(2), detail(3)}, QStringLiteral("?page=2")));
        // With startEntry 5 the first page's three entries are passed over without a request, and
        // the steps turn to page 2.
        QVERIFY(rig->detail.navigations().isEmpty());
        QTRY_COMPARE(rig->list.navigations().last(), resultUrl(2));
        rig->list.completeNavigation();
        rig->list.answerPage(resultList(8, {detail(4), detail(5), detail(6)}, QStringLiteral("?page=3")));
        for (int id = 4; id <= 6; ++id) {
            QVERIFY(detailRequested(id - 3));
            readDetail(lawyer(QStringLiteral("氏名")));
        }
        QTRY_COMPARE(rig->list.navigations().last(), resultUrl(3));
        rig->list.completeNavigation();
        rig->list.answerPage(resultList(8, {detail(7), detail(8)}));
        readDetail(lawyer(QStringLiteral("氏名")));
        QVERIFY(detailRequested(5));
        readDetail(lawyer(QStringLiteral("氏名")));
        // The next combination starts at its first page.
        QCOMPARE(rig->sink.combinations, 1);
        searchAndList(resultList(2, {detail(11), detail(12)}));
        // The next combination starts at its own first entry: detail(11) follows detail(8).
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(4), detail(5), detail(6), detail(7), detail(8), detail(11)}));
        readDetail(lawyer(QStringLiteral("氏名")));
        const QString tokyo = QStringLiteral("東京都");
        // The first status already counts the entries passed over, 3 of 8; the next area counts
        // from 1.
        QCOMPARE(rig->sink.statuses, (QStringList{StatusText(tokyo, 3, 8), StatusText(tokyo, 4, 8), StatusText(tokyo, 5, 8),
                                                  StatusText(tokyo, 6, 8), StatusText(tokyo, 7, 8), StatusText(tokyo, 8, 8),
                                                  StatusText(QStringLiteral("大阪府"), 1, 2)}));
    }

    // A run interrupted before its first entry goes on from its start position,
    // which belongs to the first combination only.
    void continuationBeforeTheFirstEntry_data()
    {
        QTest::addColumn<int>("areaPos");
        QTest::addColumn<bool>("firstPageSkipped");
        // A continuation with nothing done in area 0 keeps the start position; one in area 1
        // starts that area at its first entry.
        QTest::newRow("first combination: from the start position") << 0 << true;
        QTest::newRow("a later combination: from its first entry") << 1 << false;
    }
    void continuationBeforeTheFirstEntry()
    {
        QFETCH(int, areaPos);
        QFETCH(bool, firstPageSkipped);
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        conditions.startEntry = 5;
        conditions.continueAfter = RunPosition{0, areaPos, 0, QString()};
        rig->steps.start(conditions);
        searchAndList(resultList(8, {detail(1), detail(2), detail(3)}, QStringLiteral("?page=2")));
        if (firstPageSkipped) {
            QVERIFY(rig->detail.navigations().isEmpty());
            QCOMPARE(rig->list.navigations().last(), resultUrl(2));
        } else {
            QCOMPARE(rig->detail.navigations(), QStringList{detail(1)});
        }
    }

    void startPositionBeyondTheList()
    {
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        // Start position 10 against a list of 3 entries.
        conditions.startEntry = 10;
        rig->steps.start(conditions);
        searchAndList(resultList(3, {detail(1), detail(2), detail(3)}));
        QVERIFY(rig->detail.navigations().isEmpty());
        // The list ended first: the next combination starts at its first entry.
        QCOMPARE(rig->sink.combinations, 1);
        searchAndList(resultList(3, {detail(11), detail(12), detail(13)}));
        // The next area starts at its first entry and the run goes on.
        QCOMPARE(rig->detail.navigations(), QStringList{detail(11)});
        QVERIFY(rig->sink.outcomes.isEmpty());
    }

    void forcedStop_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<RunOutcome>("outcome");
        QTest::newRow("cancel while a detail text is awaited") << AtDetailText << RunOutcome::Cancelled;
        QTest::newRow("cancel while a result text is awaited") << AtResultsText << RunOutcome::Cancelled;
        QTest::newRow("closing while the search form text is awaited") << AtSearchFormText << RunOutcome::Closing;
    }
    void forcedStop()
    {
        QFETCH(Stage, stage);
        QFETCH(RunOutcome, outcome);
        driveTo(stage);
        // The stop asked for leaves the run Stopping while a text is awaited; forceStop ends it
        // anyway, and its own outcome wins over the one asked for.
        rig->steps.requestStop(RunOutcome::Cancelled);
        const QStringList journal = rig->journal;
        rig->steps.forceStop(outcome);
        // Both browsers are stopped, list first, before the finish is reported.
        QCOMPARE(rig->journal.mid(journal.size()),
                 (QStringList{"list: stop", "detail: stop", QStringLiteral("finish %1").arg(int(outcome))}));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{outcome});
        QCOMPARE(rig->steps.state(), finished(outcome));
        QVERIFY(!rig->steps.isRunning());
        // A second forceStop adds no outcome.
        rig->steps.forceStop(outcome);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{outcome});
    }

    void lateEventsAfterFinishAreDropped_data()
    {
        QTest::addColumn<RunOutcome>("outcome");
        QTest::newRow("completed") << RunOutcome::Completed;
        QTest::newRow("cancelled at once") << RunOutcome::Cancelled;
        QTest::newRow("write failed") << RunOutcome::WriteFailed;
        QTest::newRow("challenge") << RunOutcome::Challenge;
    }
    void lateEventsAfterFinishAreDropped()
    {
        QFETCH(RunOutcome, outcome);
        // Each case reaches its finish by another road; with WriteFailed, acceptedRows 0 makes the
        // first detail driveTo reads fail its write.
        switch (outcome) {
        case RunOutcome::Completed:
            driveTo(AtNextDetailPage);
            readDetail(lawyer(QStringLiteral("二")));
            break;
        case RunOutcome::Cancelled:
            driveTo(AtDetailText);
            rig->steps.forceStop(RunOutcome::Cancelled);
            break;
        case RunOutcome::WriteFailed:
            rig->sink.acceptedRows = 0;
            driveTo(AtNextDetailPage);
            break;
        case RunOutcome::Challenge:
            driveTo(AtSearchFormText);
            rig->list.answerPage(challenge(QStringLiteral("<div class=\"g-recaptcha\">")));
            break;
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{outcome});
        // This local hides the helper finished for the rest of the method.
        const Snapshot finished = snapshot();
        // Events of every kind, a stop and a forced stop after the finish; none may change the
        // snapshot.
        rig->list.completeNavigation();
        rig->list.answerPage(resultList(3, {detail(9)}));
        rig->list.answerPage(searchForm());
        rig->detail.completeNavigation(false, 500);
        rig->detail.completeNavigation();
        rig->detail.answerPage(lawyer(QStringLiteral("遅延")));
        rig->steps.requestStop(RunOutcome::Cancelled);
        rig->steps.forceStop(RunOutcome::Cancelled);
        rig->clock.advance(aDay); // fires any timer left behind
        QVERIFY(snapshot() == finished);
    }

    // A step whose event does not come counts as a failed attempt of its page:
    // stopped and started again from the page's first address, three times in
    // all. Then a search or result page ends the run for want of a response,
    // and a detail page is counted unread while the walk goes on.
    void silentStepsSpendTheirPagesAttempts_data()
    {
        QTest::addColumn<Stage>("stage");
        // A null answer leaves the awaited text unanswered; any other answer is given before the
        // silences, the empty one and the text named undecodable included.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("address");
        const QString undecodable = QStringLiteral("\"%zz\"");
        QTest::newRow("search form never loads") << AtSearchForm << QString() << "list" << lawyerSearchForm;
        QTest::newRow("search form text never comes") << AtSearchFormText << QString() << "list" << lawyerSearchForm;
        QTest::newRow("search form text empty") << AtSearchFormText << "" << "list" << lawyerSearchForm;
        QTest::newRow("search form text unreadable") << AtSearchFormText << undecodable << "list" << lawyerSearchForm;
        QTest::newRow("no navigation after the search") << AtSearchSent << QString() << "list" << lawyerSearchForm;
        QTest::newRow("sorted list never loads") << AtSortSent << QString() << "list" << lawyerSearchForm;
        QTest::newRow("result text never comes") << AtResultsText << QString() << "list" << lawyerSearchForm;
        QTest::newRow("result text unreadable") << AtResultsText << undecodable << "list" << lawyerSearchForm;
        QTest::newRow("next result page never loads") << AtNextResultPage << QString() << "list" << resultUrl(2);
        QTest::newRow("detail never loads") << AtDetailPage << QString() << "detail" << detail(1);
        QTest::newRow("detail text never comes") << AtDetailText << QString() << "detail" << detail(1);
        QTest::newRow("detail text unreadable") << AtDetailText << undecodable << "detail" << detail(1);
    }
    void silentStepsSpendTheirPagesAttempts()
    {
        QFETCH(Stage, stage);
        QFETCH(QString, answer);
        QFETCH(QString, browser);
        QFETCH(QString, address);
        constexpr int stepTimeout = 20;
        rig->steps.setStepTimeoutMs(stepTimeout);
        driveTo(stage);
        // The browser whose page is stopped and requested again.
        FakeBrowser &retrying = browser == QStringLiteral("list") ? rig->list : rig->detail;
        if (!answer.isNull())
            retrying.answer(answer);
        const QStringList journal = rig->journal;
        const QString again = browser + ": navigate " + address;
        const QString stop = browser + ": stop";
        // Each silence is the step time-out, not a moment less.
        for (int silence = 1; silence <= 3; ++silence) {
            // One millisecond short of the time-out nothing is added; the last millisecond stops
            // the browser and, after the first two silences, requests the page again.
            const qsizetype calls = rig->journal.size();
            rig->clock.advance(stepTimeout - 1);
            QCOMPARE(rig->journal.size(), calls);
            rig->clock.advance(1);
        }
        if (browser == QStringLiteral("list")) {
            QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::NoResponse});
            // Three silences: stop, reload, stop, reload, stop; then both browsers are stopped and
            // the run finishes. finish 7 is int(RunOutcome::NoResponse) as FinishRun logs it.
            QCOMPARE(rig->journal.mid(journal.size()),
                     (QStringList{stop, again, stop, again, stop, "list: stop", "detail: stop", "finish 7"}));
            return;
        }
        // The second detail page comes after the third silence, and is read.
        QCOMPARE(rig->journal.mid(journal.size()),
                 (QStringList{stop, again, stop, again, stop, "detail: navigate " + detail(2)}));
        // The third silence counts the detail unread and requests the next one.
        QCOMPARE(rig->steps.unreadPages(), 1);
        readDetail(lawyer(QStringLiteral("二")));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.rows.size(), 1);
    }

    // Budgets end each page; a run in which no page is read at all for ten step
    // time-outs ends for want of a response, whatever keeps it busy.
    void runWithoutAnyPageReadEnds()
    {
        constexpr int stepTimeout = 20;
        rig->steps.setStepTimeoutMs(stepTimeout);
        rig->steps.start(Conditions());
        // More pages than can fail, a millisecond apart, before the watchdog bites.
        QStringList details;
        // More detail pages than the watchdog lets fail, so the run cannot end by running out of
        // entries.
        for (int id = 1; id <= 200; ++id)
            details << detail(id);
        searchAndList(resultList(200, details));
        // Every detail page fails at once; the walk goes on from one to the next.
        for (int failures = 0; rig->steps.isRunning() && failures < 1000; ++failures) {
            // Fails the awaited detail at once and moves the clock 1 ms; each page takes three
            // failures, so at 200 ms about 66 pages are unread, more than 0 and fewer than 200.
            rig->detail.completeNavigation(false, 500);
            rig->clock.advance(1);
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::NoResponse});
        QCOMPARE(rig->clock.now(), 10 * stepTimeout); // since the result list, the last page read
        QVERIFY(rig->steps.unreadPages() > 0);
        QVERIFY(rig->steps.unreadPages() < 200);
        QVERIFY(rig->sink.rows.isEmpty());
    }

    void retriedStepThatAnswersGoesOn()
    {
        constexpr int stepTimeout = 50;
        rig->steps.setStepTimeoutMs(stepTimeout);
        rig->steps.start(Conditions());
        searchAndList(resultList(2, {detail(1), detail(2)}));
        // Each detail page is silent once, then answers: every page gets its own retry.
        for (int id = 1; id <= 2; ++id) {
            // One time-out of silence stops the page and requests it again, so each page takes two
            // navigations.
            rig->clock.advance(stepTimeout);
            QCOMPARE(rig->detail.navigations().size(), 2 * id);
            QCOMPARE(rig->detail.navigations().last(), detail(id));
            readDetail(lawyer(QStringLiteral("氏名")));
            // Reading detail 1 requests detail 2 within the call: three navigations.
            if (id == 1)
                QCOMPARE(rig->detail.navigations().size(), 3);
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.rows.size(), 2);
    }

    // A detail page that fails to load three times writes nothing: no empty
    // line passes for an entry.
    void failedDetailPageIsTriedThreeTimes_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::newRow("lawyer") << CsvMode::Lawyer;
        QTest::newRow("corporation") << CsvMode::Corporation;
    }
    void failedDetailPageIsTriedThreeTimes()
    {
        QFETCH(CsvMode, mode);
        rig->steps.start(Conditions(mode));
        searchAndList(resultList(7, {detail(1), detail(2)}, QString(), mode));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // The first two failures reload the same page at once.
            rig->detail.completeNavigation(false, 500);
            QCOMPARE(rig->detail.navigations().size(), attempt + 1);
            QCOMPARE(rig->detail.navigations().last(), detail(1));
        }
        // The third failure uses up the attempts whatever its status, negative included.
        rig->detail.completeNavigation(false, -105);
        QVERIFY(rig->sink.rows.isEmpty());
        QCOMPARE(rig->steps.unreadPages(), 1);
        // Told with where the run stood before it: at the start of the list.
        QCOMPARE(rig->sink.unread.size(), 1);
        // SearchCount{7}: 7 hits announced and nothing written yet.
        QCOMPARE(rig->sink.unread.first().first, (RunPosition{0, 0, 0, QString(), SearchCount{7}}));
        QCOMPARE(rig->sink.unread.first().second, detail(1));
        // A page that never loaded gets no page text script.
        QVERIFY(rig->detail.scripts().isEmpty());
        QVERIFY(rig->steps.isRunning());
        QVERIFY(detailRequested(4));
        QCOMPARE(rig->detail.navigations().last(), detail(2));
    }

    void failedDetailPageThatLoadsLaterIsRead()
    {
        rig->steps.start(Conditions());
        searchAndList(resultList(1, {detail(1)}));
        // A single failure, with no wait set on the browser, spends one attempt; the reload then
        // reads.
        rig->detail.completeNavigation(false, 503);
        QVERIFY(detailRequested(2));
        readDetail(lawyer(QStringLiteral("山田太郎")));
        QCOMPARE(rig->sink.rows.size(), 1);
        QCOMPARE(rig->sink.rows.first().at(4), QStringLiteral("山田太郎"));
        QCOMPARE(rig->steps.unreadPages(), 0);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
    }

    void writeFailureEndsRun_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<int>("acceptedRows");
        QTest::addColumn<int>("pagesRead");
        // The corporation's first office row is refused on page 1; for lawyers the second page's
        // row is refused.
        QTest::newRow("first office of a corporation") << CsvMode::Corporation << 0 << 1;
        QTest::newRow("second lawyer") << CsvMode::Lawyer << 1 << 2;
    }
    void writeFailureEndsRun()
    {
        QFETCH(CsvMode, mode);
        QFETCH(int, acceptedRows);
        QFETCH(int, pagesRead);
        rig->sink.acceptedRows = acceptedRows;
        rig->steps.start(Conditions(mode));
        searchAndList(resultList(3, {detail(1), detail(2), detail(3)}, QString(), mode));
        const QString markup = mode == CsvMode::Lawyer ? lawyer(QStringLiteral("氏名")) : corporation();
        for (int page = 1; page <= pagesRead; ++page) {
            QVERIFY(detailRequested(page));
            readDetail(markup);
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::WriteFailed});
        QCOMPARE(rig->sink.rows.size(), acceptedRows);
        // Exactly one write past the limit, then the run ends.
        QCOMPARE(rig->sink.writeAttempts, acceptedRows + 1);
        rig->clock.advance(aDay);
        // No detail is requested after the failed write, even a day later.
        QCOMPARE(rig->detail.navigations().size(), pagesRead);
    }

    // A page that makes more requests of its own than reading needs: a detail
    // page is not read, at once, since another try would do the same; a list
    // page is loaded again. An overrun told after the run moved on is not heard.
    void pageThatOverruns()
    {
        rig->steps.start(Conditions());
        searchAndList(resultList(3, {detail(1), detail(2), detail(3)}));
        rig->detail.completeNavigation();
        emit rig->detail.pageOverran(); // while its text is awaited
        // Counted unread at once, with no retry: the next request goes to detail 2.
        QCOMPARE(rig->steps.unreadPages(), 1);
        QCOMPARE(rig->sink.unread.size(), 1);
        QCOMPARE(rig->sink.unread.first().second, detail(1));
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(1), detail(2)}));
        emit rig->detail.pageOverran(); // while the next page's load is awaited
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(1), detail(2), detail(3)}));
        QCOMPARE(rig->steps.unreadPages(), 2);
        readDetail(lawyer(QStringLiteral("三")));
        emit rig->detail.pageOverran(); // the run has ended
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.rows.size(), 1);
        // 3 hits, 1 written, 2 unread.
        QCOMPARE(Fields(rig->sink.searches.value(0).count), (QList<int>{3, 0, 1, 2, 0, 0}));

        // A fresh rig for the list half of the test.
        rig = std::make_unique<Rig>();
        rig->steps.start(Conditions());
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        // An overrun just after the result page arrives begins the search again at its form.
        emit rig->list.pageOverran();
        QCOMPARE(rig->list.navigations().last(), lawyerSearchForm); // the search again, from its form
        QCOMPARE(rig->list.navigations().size(), 2);
        QVERIFY(rig->steps.isRunning());
    }

    // A detail page the directory answers busy: a wait it asks for is kept and
    // is no failed attempt; too long a wait ends the run; without a wait it
    // can be seen to ask, a 429 (or an answer whose wait is unseen) backs off,
    // and a 503 is tried again at once, both as failed attempts.
    void busyAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("asked"); // WaitAsked::Kind
        QTest::addColumn<int>("askedMs");
        QTest::addColumn<int>("waitMs"); // before the page is asked again; 0: at once
        QTest::addColumn<bool>("attempt");
        QTest::addColumn<bool>("ends");
        // The first value given to setBusyWaits is the back-off these rows show, 150 ms; a wait
        // asked beyond the second, 60000 ms, ends the run. A 500 ignores any wait asked and
        // retries at once.
        QTest::newRow("503 asking for a wait") << 503 << int(WaitAsked::For) << 200 << 200 << false << false;
        QTest::newRow("429 asking for a wait") << 429 << int(WaitAsked::For) << 200 << 200 << false << false;
        QTest::newRow("429 asking nothing: backs off") << 429 << int(WaitAsked::Nothing) << 0 << 150 << true << false;
        QTest::newRow("busy, its wait unseen: backs off") << 503 << int(WaitAsked::Unknown) << 0 << 150 << true << false;
        QTest::newRow("503 asking nothing: at once") << 503 << int(WaitAsked::Nothing) << 0 << 0 << true << false;
        QTest::newRow("asking longer than a run waits") << 429 << int(WaitAsked::For) << 3600000 << 0 << false << true;
        QTest::newRow("another error: at once") << 500 << int(WaitAsked::For) << 200 << 0 << true << false;
    }
    void busyAnswers()
    {
        QFETCH(int, status);
        QFETCH(int, asked);
        QFETCH(int, askedMs);
        QFETCH(int, waitMs);
        QFETCH(bool, attempt);
        QFETCH(bool, ends);
        rig->steps.setBusyWaits(150, 60000);
        rig->steps.start(Conditions());
        searchAndList(resultList(2, {detail(1), detail(2)}));
        // What the next failed navigation tells of a wait asked.
        rig->detail.wait = {WaitAsked::Kind(asked), askedMs};
        rig->detail.completeNavigation(false, status);
        if (ends) {
            QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::AskedToWait});
            QCOMPARE(rig->steps.waitAskedMs(), askedMs);
            QCOMPARE(rig->detail.navigations().size(), 1);
            return;
        }
        // Asked again at once, or only once the wait is over, the status saying so meanwhile.
        const bool waits = waitMs > 0;
        QCOMPARE(rig->detail.navigations().size(), waits ? 1 : 2);
        if (waits) {
            QVERIFY(rig->sink.waits.last() > 0);
            // Example waitMs 200: after 199 ms there is still one request, at 200 the second.
            rig->clock.advance(waitMs - 1);
            QCOMPARE(rig->detail.navigations().size(), 1);
            rig->clock.advance(1);
            QCOMPARE(rig->detail.navigations().size(), 2);
            // The status announces no wait once the page is asked again.
            QCOMPARE(rig->sink.waits.last(), 0);
        }
        QCOMPARE(rig->detail.navigations().last(), detail(1));
        // The page's attempts: a wait asked for spends none of them.
        rig->detail.wait = {};
        // Two more failures of 500. If the first busy answer counted, three attempts are spent and
        // the page is unread; a kept wait leaves the page one attempt in hand.
        rig->detail.completeNavigation(false, 500);
        QVERIFY(detailRequested(3));
        rig->detail.completeNavigation(false, 500);
        QCOMPARE(rig->steps.unreadPages(), attempt ? 1 : 0);
    }

    // A stop asked for while the run waits ends it at once.
    void stopWhileWaiting()
    {
        rig->steps.setBusyWaits(60000, 600000);
        rig->steps.start(Conditions());
        searchAndList(resultList(2, {detail(1), detail(2)}));
        rig->detail.wait = {WaitAsked::For, 60000};
        rig->detail.completeNavigation(false, 503);
        QVERIFY(rig->sink.outcomes.isEmpty());
        rig->steps.requestStop(RunOutcome::Cancelled);
        // The outcome comes during requestStop; a day later the page has not been asked again.
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        rig->clock.advance(aDay);
        QCOMPARE(rig->detail.navigations().size(), 1);
    }

    // Every search ends with how its entries were accounted for; it came out
    // whole only when written, not read and passed over add up to the count
    // announced and the list held still. No entry is written twice, and a
    // page that ends at another address is not read in its place.
    void searchCounts_data()
    {
        QTest::addColumn<QList<QList<int>>>("pages");
        QTest::addColumn<QList<int>>("hits");
        QTest::addColumn<DetailAnswers>("answers");
        QTest::addColumn<int>("startEntry");
        QTest::addColumn<QList<int>>("count"); // hits, hits later, written, unread, passed over, seen twice
        QTest::addColumn<bool>("whole");
        using Pages = QList<QList<int>>;
        using Answers = DetailAnswers;
        // Whole means written, unread and passed over add up to the hits and no later page
        // announced another count. Entry 2 listed twice, or as 102, is seen twice; a failing or
        // moved page is unread; entries before start 3 are passed over.
        QTest::newRow("two pages, every entry read") << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{} << 0
                                                     << QList<int>{3, 0, 3, 0, 0, 0} << true;
        QTest::newRow("a later page announces another count")
            << Pages{{1, 2}, {3}} << QList<int>{3, 4} << Answers{} << 0 << QList<int>{3, 4, 3, 0, 0, 0} << false;
        QTest::newRow("an entry shifted onto the next page, one missing")
            << Pages{{1, 2}, {2, 3}} << QList<int>{4, 4} << Answers{} << 0 << QList<int>{4, 0, 3, 0, 0, 1} << false;
        QTest::newRow("an entry again under another address")
            << Pages{{1, 2}, {102, 3}} << QList<int>{4, 4} << Answers{} << 0 << QList<int>{4, 0, 3, 0, 0, 1} << false;
        QTest::newRow("a page that fails to load") << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{{2, Fails}} << 0
                                                   << QList<int>{3, 0, 2, 1, 0, 0} << true;
        QTest::newRow("a page redirected to another entry")
            << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{{2, EndsElsewhere}} << 0
            << QList<int>{3, 0, 2, 1, 0, 0} << true;
        QTest::newRow("a page that moves to another entry once loaded")
            << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{{2, MovesAfterLoad}} << 0
            << QList<int>{3, 0, 2, 1, 0, 0} << true;
        QTest::newRow("pages before the start position") << Pages{{1, 2}, {3, 4}} << QList<int>{4, 4} << Answers{} << 3
                                                         << QList<int>{4, 0, 2, 0, 2, 0} << true;
        QTest::newRow("fewer entries than announced") << Pages{{1, 2}, {3}} << QList<int>{5, 5} << Answers{} << 0
                                                      << QList<int>{5, 0, 3, 0, 0, 0} << false;
    }
    void searchCounts()
    {
        QFETCH(QList<QList<int>>, pages);
        QFETCH(QList<int>, hits);
        QFETCH(DetailAnswers, answers);
        QFETCH(int, startEntry);
        QFETCH(QList<int>, count);
        QFETCH(bool, whole);
        RunConditions conditions = Conditions();
        conditions.startEntry = startEntry;
        rig->steps.start(conditions);
        // The answers map makes entry 2 fail, end elsewhere or move after loading; every other
        // entry reads.
        walkSearch(pages, hits, answers);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.searches.size(), 1);
        const SearchTally tally = rig->sink.searches.first();
        QCOMPARE(tally.className, QStringLiteral("弁護士"));
        QCOMPARE(tally.area, QStringLiteral("東京都"));
        QCOMPARE(Fields(tally.count), count);
        QCOMPARE(tally.count.whole(), whole);
        QStringList numbers = numbersWritten();
        QCOMPARE(numbers.size(), count[2]);
        QCOMPARE(numbers.removeDuplicates(), 0);
        // NumberOf(52): the page entry 2 ends at or moves to.
        QVERIFY(!numbers.contains(NumberOf(52))); // the page another one moved to
        // Each unread page is told to the sink once.
        QCOMPARE(rig->sink.unread.size(), count[3]);
    }

    // A continued search goes on with the count it had and writes no entry its file holds.
    void continuedSearchKeepsItsCount()
    {
        RunConditions conditions = Conditions();
        // Resumes after entry 2 with 4 hits and 2 written, the numbers of entries 1 and 2 already
        // in the file.
        conditions.continueAfter = RunPosition{0, 0, 2, detail(2), SearchCount{4, 0, 2}};
        conditions.numbersWritten = {NumberOf(1), NumberOf(2)};
        rig->steps.start(conditions);
        walkSearch({{1, 2}, {101, 3}}, {4, 4});
        // Entry 101 has entry 1's number: it is requested but not written and counts as seen
        // twice, while entry 3 brings written to 3.
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(101), detail(3)}));
        QCOMPARE(numbersWritten(), QStringList{NumberOf(3)});
        QCOMPARE(Fields(rig->sink.searches.value(0).count), (QList<int>{4, 0, 3, 0, 0, 1}));
    }

    // Each search has its own count and its own numbers: an entry found by two areas is written by both.
    void searchesAreCountedApart()
    {
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        rig->steps.start(conditions);
        walkSearch({{1, 2}}, {2});
        walkSearch({{2, 3}}, {2});
        // Entry 2 is written once by each area.
        QCOMPARE(numbersWritten(), (QStringList{NumberOf(1), NumberOf(2), NumberOf(2), NumberOf(3)}));
        QCOMPARE(rig->sink.searches.size(), 2);
        QCOMPARE(rig->sink.searches[1].area, QStringLiteral("大阪府"));
        QCOMPARE(Fields(rig->sink.searches[1].count), (QList<int>{2, 0, 2, 0, 0, 0}));
        // Recorded with each page: the second search's count began anew.
        QCOMPARE(rig->sink.positions.last().count, (SearchCount{2, 0, 1}));
    }

    // A Retry-After header: seconds, or an HTTP date, as of now.
    void retryAfter_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("ms"); // -1: none
        // Against a fixed now: a date already past gives 0; a negative or wordy value gives
        // nothing, shown here as -1.
        QTest::newRow("seconds") << "6" << qint64(6000);
        QTest::newRow("an hour, spaced") << " 3600 " << qint64(3600000);
        QTest::newRow("HTTP date two minutes on") << "Sun, 13 Dec 2026 12:02:00 GMT" << qint64(120000);
        QTest::newRow("HTTP date gone by") << "Sun, 13 Dec 2026 11:00:00 GMT" << qint64(0);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("words") << "later" << qint64(-1);
    }
    void retryAfter()
    {
        QFETCH(QString, value);
        QFETCH(qint64, ms);
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
        QCOMPARE(RetryAfterMs(value, now).value_or(-1), ms);
    }

    void searchFieldLiteral_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "東京都千代田区" << "東京都千代田区";
        QTest::newRow("single quote") << "O'Brien" << R"(O\'Brien)";
        QTest::newRow("double quote") << "a\"b" << R"(a\"b)";
        QTest::newRow("backslash") << R"(C:\x)" << R"(C:\\x)";
        QTest::newRow("backslash before quote") << R"(\')" << R"(\\\')";
        QTest::newRow("breaking out") << "';alert(1);//" << R"(\';alert(1);//)";
        QTest::newRow("line feed") << "a\nb" << R"(a\u000ab)";
        QTest::newRow("carriage return") << "a\rb" << R"(a\u000db)";
        QTest::newRow("tab") << "a\tb" << R"(a\u0009b)";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << R"(a\u2028b)";
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << R"(a\u2029b)";
        QTest::newRow("closing script tag") << "</script>" << R"(\u003c/script>)";
    }
    void searchFieldLiteral()
    {
        QFETCH(QString, area);
        QFETCH(QString, literal);
        QCOMPARE(SearchFieldScript(area),
                 "document.getElementsByClassName('input inputL')[0].value='" + literal + "'");
    }
};

// A core application without a GUI; its event loop still serves qWaitFor and the QTRY checks.
QTEST_GUILESS_MAIN(TestPageSteps)
#include "test_pagesteps.moc"
