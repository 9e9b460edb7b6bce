// Pages asked for again: failed loads, steps that time out, and the busy
// answers of the directory with the waits they ask for.

#include "pagestepsrig.h"

class TestPageStepsRetries : public QObject, PageStepsRig
{
    Q_OBJECT

private slots:
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    // A search form or result page that fails to load is loaded again, three
    // times in all; then the run ends for want of a response. A search is sent
    // again from its form.
    void failedListPagesAreLoadedAgain_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("failures");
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
        rig->steps.setStepTimeoutMs(stepTimeout);
        RunConditions conditions = Conditions();
        conditions.sortIndex = sortIndex;
        rig->steps.start(conditions);
        const auto formRequests = [this] { return rig->list.navigations().count(lawyerSearchForm); };
        for (int round = 1; round <= 3; ++round) {
            QCOMPARE(formRequests(), round);
            rig->list.completeNavigation();
            rig->list.answerPage(searchForm());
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
        QCOMPARE(last.timedOut, errorStatus == 0);
        QCOMPARE(last.status, errorStatus);
        QVERIFY(!last.address.isEmpty());
    }

    // A step whose event does not come counts as a failed attempt of its page:
    // stopped and started again from the page's first address, three times in
    // all. Then a search or result page ends the run for want of a response,
    // and a detail page is counted unread while the walk goes on.
    void silentStepsSpendTheirPagesAttempts_data()
    {
        QTest::addColumn<Stage>("stage");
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
        FakeBrowser &retrying = browser == QStringLiteral("list") ? rig->list : rig->detail;
        if (!answer.isNull())
            retrying.answer(answer);
        const QStringList journal = rig->journal;
        const QString again = browser + ": navigate " + address;
        const QString stop = browser + ": stop";
        // Each silence is the step time-out, not a moment less.
        for (int silence = 1; silence <= 3; ++silence) {
            const qsizetype calls = rig->journal.size();
            rig->clock.advance(stepTimeout - 1);
            QCOMPARE(rig->journal.size(), calls);
            rig->clock.advance(1);
        }
        if (browser == QStringLiteral("list")) {
            QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::NoResponse});
            QCOMPARE(rig->journal.mid(journal.size()),
                     (QStringList{stop, again, stop, again, stop, "list: stop", "detail: stop", "finish 7"}));
            return;
        }
        // The second detail page comes after the third silence, and is read.
        QCOMPARE(rig->journal.mid(journal.size()),
                 (QStringList{stop, again, stop, again, stop, "detail: navigate " + detail(2)}));
        QCOMPARE(rig->steps.unreadPages(), 1);
        readDetail(lawyer(QStringLiteral("二")));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.rows.size(), 1);
    }

    void retriedStepThatAnswersGoesOn()
    {
        constexpr int stepTimeout = 50;
        rig->steps.setStepTimeoutMs(stepTimeout);
        rig->steps.start(Conditions());
        searchAndList(resultList(2, {detail(1), detail(2)}));
        // Each detail page is silent once, then answers: every page gets its own retry.
        for (int id = 1; id <= 2; ++id) {
            rig->clock.advance(stepTimeout);
            QCOMPARE(rig->detail.navigations().size(), 2 * id);
            QCOMPARE(rig->detail.navigations().last(), detail(id));
            readDetail(lawyer(QStringLiteral("氏名")));
            if (id == 1)
                QCOMPARE(rig->detail.navigations().size(), 3);
        }
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.rows.size(), 2);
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
            rig->clock.advance(waitMs - 1);
            QCOMPARE(rig->detail.navigations().size(), 1);
            rig->clock.advance(1);
            QCOMPARE(rig->detail.navigations().size(), 2);
            QCOMPARE(rig->sink.waits.last(), 0);
        }
        QCOMPARE(rig->detail.navigations().last(), detail(1));
        // The page's attempts: a wait asked for spends none of them.
        rig->detail.wait = {};
        rig->detail.completeNavigation(false, 500);
        QVERIFY(detailRequested(3));
        rig->detail.completeNavigation(false, 500);
        QCOMPARE(rig->steps.unreadPages(), attempt ? 1 : 0);
    }

    // A Retry-After header: seconds, or an HTTP date, as of now.
    void retryAfter_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("ms"); // -1: none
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
};

QTEST_GUILESS_MAIN(TestPageStepsRetries)
#include "test_pagesteps_retries.moc"
