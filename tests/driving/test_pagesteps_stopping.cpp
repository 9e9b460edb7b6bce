// A run's end: stops asked for and forced, the events that come when
// nothing awaits them, and the watchdog of a run that reads nothing.

#include "pagestepsrig.h"

namespace {

// Each event is a fake browser finishing a load or answering a script, on either the list browser
// or the detail browser.
enum Event { ListNavigation, ListScript, DetailNavigation, DetailScript };

// Everything a test can see of a run. Comparing two snapshots with the defaulted equality shows
// that an event left the journal, the sink and the step state untouched.
struct Snapshot
{
    QStringList journal;
    QStringList statuses;
    QList<QStringList> rows;
    QList<RunOutcome> outcomes;
    int combinations;
    Walk::State state;
    bool running;

    bool operator==(const Snapshot &) const = default;
};

} // namespace

// Registered so the data rows can carry an Event through QFETCH.
Q_DECLARE_METATYPE(Event)

class TestPageStepsStopping : public QObject, PageStepsRig
{
    Q_OBJECT

private:
    // Each event carries a usable payload: a result list with a detail page, or a lawyer page. A
    // test that sees the event ignored therefore knows the reason is the step it arrived in, not
    // bad content.
    void emitEvent(Event event)
    {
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

    Snapshot snapshot() const
    {
        // The fields are set in the order they are declared in Snapshot.
        return {rig->journal,       rig->sink.statuses,     rig->sink.rows,         rig->sink.outcomes,
                rig->sink.combinations, rig->steps.state(), rig->steps.isRunning()};
    }

private slots:
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    // The events for which the page steps do nothing in the step they are in.
    void ignoredEvents_data()
    {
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
        const Snapshot before = snapshot();
        emitEvent(event);
        // No browser call, status, row, outcome or state change may follow, and the run must keep
        // waiting for its proper event.
        QVERIFY(snapshot() == before);
        QVERIFY(rig->steps.isRunning());
    }

    // A stop asked for while a page is awaited ends the run at once, and one
    // asked for while a page text is awaited at the next page load heard of.
    void stopEndsRunBeforeAnyFurtherStep_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Event>("event");
        QTest::addColumn<RunOutcome>("state");
        // The rows where this is false are the ones where a page text is awaited. Those rows first
        // pass through a Stopping state and finish only when the next page load is heard of.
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
        const Walk::State before = rig->steps.state();
        const int navigations = rig->list.navigations().size() + rig->detail.navigations().size();
        const int scripts = rig->list.scripts().size() + rig->detail.scripts().size();
        const int rows = rig->sink.rows.size();
        rig->steps.requestStop(state);
        // When a load is awaited the outcome is reported by requestStop itself. When a text is
        // awaited nothing is reported yet.
        QCOMPARE(rig->sink.outcomes.size(), atOnce ? 1 : 0);
        if (!atOnce)
            QCOMPARE(rig->steps.state(), Walk::State(Walk::Stopping{std::get<Walk::At>(before).step, state}));
        // For the rows that end at once, this event arrives after the finish and must be dropped.
        // For the others it is the load that completes the stop.
        emitEvent(event);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{state});
        // Neither path may start another page or script, on either browser.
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
        // The form's text still arrives, but the run finishes as Cancelled instead of filling the
        // form.
        rig->list.answerPage(searchForm());
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
    }

    void cancelBeforeResultListEndsRun()
    {
        driveTo(AtResultsText);
        rig->steps.requestStop(RunOutcome::Cancelled);
        rig->list.answerPage(resultList(7, {detail(1)}));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        // The result list names a detail page, yet the stop keeps the detail browser from being
        // sent to it.
        QVERIFY(rig->detail.navigations().isEmpty());
    }

    // A page whose text has arrived is read whole; the stop comes at the next step.
    void cancelWhileDetailTextAwaitedEndsAfterReader()
    {
        driveTo(AtDetailText);
        rig->steps.requestStop(RunOutcome::Cancelled);
        rig->detail.answerPage(lawyer(QStringLiteral("山田太郎")));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        // The detail answer that was already awaited is read and written as a row, name in field
        // 4, before the stop takes effect.
        QCOMPARE(rig->sink.rows.size(), 1);
        QCOMPARE(rig->sink.rows.first().at(4), QStringLiteral("山田太郎"));
        QCOMPARE(rig->sink.rows.first().last(), QStringLiteral("https://directory.test/detail"));
        // A day on the clock fires any timer still set; the unchanged navigation list shows no
        // second detail page was started.
        rig->clock.advance(aDay);
        QCOMPARE(rig->detail.navigations(), QStringList{detail(1)});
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
        // A stop is already pending, waiting for the next load, when the forced stop comes.
        rig->steps.requestStop(RunOutcome::Cancelled);
        const QStringList journal = rig->journal;
        // A forced stop does not wait for any event. It stops the list browser and then the detail
        // browser, and finishes with its own outcome, which overrides the pending Cancelled in the
        // closing row.
        rig->steps.forceStop(outcome);
        QCOMPARE(rig->journal.mid(journal.size()),
                 (QStringList{"list: stop", "detail: stop", QStringLiteral("finish %1").arg(int(outcome))}));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{outcome});
        QCOMPARE(rig->steps.state(), finished(outcome));
        QVERIFY(!rig->steps.isRunning());
        // A second forced stop after the finish reports no further outcome.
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
            // The sink refuses every row, so writing the first detail page read on the way to this
            // stage ends the run as WriteFailed.
            rig->sink.acceptedRows = 0;
            driveTo(AtNextDetailPage);
            break;
        case RunOutcome::Challenge:
            driveTo(AtSearchFormText);
            rig->list.answerPage(challenge(QStringLiteral("<div class=\"g-recaptcha\">")));
            break;
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{outcome});
        const Snapshot finished = snapshot();
        // Every kind of late event and stop call is sent, on both browsers, with the clock a day
        // on. None of them may alter the finished snapshot.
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

    // Budgets end each page; a run in which no page is read at all for ten step
    // time-outs ends for want of a response, whatever keeps it busy.
    void runWithoutAnyPageReadEnds()
    {
        constexpr int stepTimeout = 20;
        rig->steps.setStepTimeoutMs(stepTimeout);
        rig->steps.start(Conditions());
        // More pages than can fail, a millisecond apart, before the watchdog bites.
        QStringList details;
        // Two hundred pages at three failed attempts each would need 600 failures, far more than
        // fit in the watchdog's 200 ms at one millisecond per failure.
        for (int id = 1; id <= 200; ++id)
            details << detail(id);
        searchAndList(resultList(200, details));
        // Every detail page fails at once; the walk goes on from one to the next.
        for (int failures = 0; rig->steps.isRunning() && failures < 1000; ++failures) {
            rig->detail.completeNavigation(false, 500);
            rig->clock.advance(1);
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::NoResponse});
        // Ten step time-outs of 20 ms make 200 ms, counted from the result list, the last page the
        // run read.
        QCOMPARE(rig->clock.now(), 10 * stepTimeout); // since the result list, the last page read
        QVERIFY(rig->steps.unreadPages() > 0);
        // Some detail pages ran out of their attempts before the end and some were never reached,
        // so the walk kept moving and the watchdog alone ended it.
        QVERIFY(rig->steps.unreadPages() < 200);
        QVERIFY(rig->sink.rows.isEmpty());
    }

    // A stop asked for while the run waits ends it at once.
    void stopWhileWaiting()
    {
        rig->steps.setBusyWaits(60000, 600000);
        rig->steps.start(Conditions());
        searchAndList(resultList(2, {detail(1), detail(2)}));
        // The asked 60000 ms lies within the second bound given to setBusyWaits, so the run waits
        // instead of ending as AskedToWait.
        rig->detail.wait = {WaitAsked::For, 60000};
        rig->detail.completeNavigation(false, 503);
        QVERIFY(rig->sink.outcomes.isEmpty());
        rig->steps.requestStop(RunOutcome::Cancelled);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Cancelled});
        // No navigation a day later shows the wait's timer ended with the run.
        rig->clock.advance(aDay);
        QCOMPARE(rig->detail.navigations().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPageStepsStopping)
#include "test_pagesteps_stopping.moc"
