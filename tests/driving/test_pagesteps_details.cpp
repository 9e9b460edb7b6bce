// The detail pages: each read and written, or tried again and given up as
// unread; a file that refuses a line ends the run.

#include "pagestepsrig.h"

// Drives the page steps through a rig of fake list and detail browsers, a clock and a recording
// sink, and checks how detail pages are read, written, retried and given up. Each slot gets a
// fresh Rig, starts a run with Conditions for a lawyer or corporation search, and passes the
// search form and a result list through searchAndList. It then answers the detail browser one
// event at a time, checking rows, unread pages, outcomes and addresses between answers. Because
// each answer goes to whichever page the steps are waiting on, the tests check navigations()
// between answers to pin down which entry is being answered.
class TestPageStepsDetails : public QObject, PageStepsRig
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and every data row, so no navigation, row or
    // clock time carries over between cases.
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    // A page that answers without a detail table is loaded again like a failed
    // one, then counted unread; it writes no line.
    void pageWithoutDetailTable_data()
    {
        // The corporation row still carries a name list, so a page that only partly looks like a
        // detail page must still count as having no detail table.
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
        // Two hits, two entries and an empty next link, so the list ends after entry 2.
        searchAndList(resultList(2, {detail(1), detail(2)}, QString(), mode));
        // The table-less page is answered three times for entry 1: the first load and two reloads.
        // After the third, the steps give up on entry 1.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(detailRequested(attempt));
            readDetail(page);
        }
        // Giving up moves straight on to entry 2, which becomes the fourth detail navigation.
        QVERIFY(detailRequested(4));
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(1), detail(1), detail(1), detail(2)}));
        QVERIFY(rig->sink.rows.isEmpty());
        // Entry 1 was loaded three times but is counted as unread only once.
        QCOMPARE(rig->steps.unreadPages(), 1);
        readDetail(mode == CsvMode::Lawyer ? lawyer(QStringLiteral("二")) : corporation());
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        // The corporation markup yields one row per office (two), while a lawyer page yields one
        // row.
        QCOMPARE(rig->sink.rows.size(), mode == CsvMode::Lawyer ? 1 : 2);
    }

    void resultListStartsFirstDetailAtOnce()
    {
        driveTo(AtDetailPage);
        // The result list's answer leads straight to exactly one navigate call, with no other call
        // on the detail browser before it.
        QCOMPARE(rig->detail.calls, QStringList{"navigate " + detail(1)});
        QCOMPARE(rig->steps.state(), at(Walk::Step::DetailPage));
        // The page-text script runs only after the load completes, which moves the state from
        // DetailPage to DetailText.
        rig->detail.completeNavigation();
        QCOMPARE(rig->detail.scripts(), QStringList{pageTextScript});
        QCOMPARE(rig->steps.state(), at(Walk::Step::DetailText));
    }

    void detailPageIsReadAndWritten_data()
    {
        QTest::addColumn<CsvMode>("mode");
        QTest::addColumn<QString>("markup");
        // This is the CSV column holding the checked value: 4 for a lawyer's name and 5 for a
        // corporation's office.
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("values");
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
        // The list announces 7 hits but lists one entry and no next page, so the list ends after
        // that entry.
        searchAndList(resultList(7, {detail(1)}, QString(), mode));
        QCOMPARE(rig->detail.navigations(), QStringList{detail(1)});
        readDetail(markup);
        QCOMPARE(rig->sink.rows.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(rig->sink.rows.at(i).at(column), values.at(i));
            // Every row ends with the same address, which carries no per-entry query.
            QCOMPARE(rig->sink.rows.at(i).last(), QStringLiteral("https://directory.test/detail"));
        }
        // A single combination ends as soon as its list is done.
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        // No further combination was started, since there is only one area.
        QCOMPARE(rig->sink.combinations, 0);
        QCOMPARE(rig->steps.state(), finished(RunOutcome::Completed));
        QCOMPARE(rig->steps.unreadPages(), 0);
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
        // Two HTTP 500 answers each lead to another request for detail(1), so the navigations grow
        // to 2 and then 3.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            rig->detail.completeNavigation(false, 500);
            QCOMPARE(rig->detail.navigations().size(), attempt + 1);
            QCOMPARE(rig->detail.navigations().last(), detail(1));
        }
        // The third failure is given as a negative status rather than an HTTP code, and it still
        // counts as the third try.
        rig->detail.completeNavigation(false, -105);
        QVERIFY(rig->sink.rows.isEmpty());
        QCOMPARE(rig->steps.unreadPages(), 1);
        // Told with where the run stood before it: at the start of the list.
        QCOMPARE(rig->sink.unread.size(), 1);
        // The reported position has no entries done, no last address and a count of 7 hits: the
        // position before the failed entry.
        QCOMPARE(rig->sink.unread.first().first, (RunPosition{0, 0, 0, QString(), SearchCount{7}}));
        QCOMPARE(rig->sink.unread.first().second, detail(1));
        // No load succeeded, so no page-text script was ever run.
        QVERIFY(rig->detail.scripts().isEmpty());
        QVERIFY(rig->steps.isRunning());
        QVERIFY(detailRequested(4));
        QCOMPARE(rig->detail.navigations().last(), detail(2));
    }

    void failedDetailPageThatLoadsLaterIsRead()
    {
        rig->steps.start(Conditions());
        searchAndList(resultList(1, {detail(1)}));
        // One 503 answer followed by a good reload counts as read, not unread.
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
        // This is how many rows the sink accepts before it refuses one; pagesRead is how many
        // detail pages are answered up to that refusal.
        QTest::addColumn<int>("acceptedRows");
        QTest::addColumn<int>("pagesRead");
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
        // The refused write is the last one attempted: one more than the rows accepted.
        QCOMPARE(rig->sink.writeAttempts, acceptedRows + 1);
        // A day passes on the clock and still no further detail page is requested, so no timer
        // resumes the ended run.
        rig->clock.advance(aDay);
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
        QCOMPARE(rig->steps.unreadPages(), 1);
        QCOMPARE(rig->sink.unread.size(), 1);
        QCOMPARE(rig->sink.unread.first().second, detail(1));
        // The overrun gives up on entry 1 without a reload; the next navigation is already entry
        // 2.
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(1), detail(2)}));
        emit rig->detail.pageOverran(); // while the next page's load is awaited
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(1), detail(2), detail(3)}));
        // An overrun during entry 2's load also counts that entry as unread, and the steps move to
        // entry 3.
        QCOMPARE(rig->steps.unreadPages(), 2);
        readDetail(lawyer(QStringLiteral("三")));
        emit rig->detail.pageOverran(); // the run has ended
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.rows.size(), 1);
        // Three hits, one entry written and two unread.
        QCOMPARE(Fields(rig->sink.searches.value(0).count), (QList<int>{3, 0, 1, 2, 0, 0}));

        // A fresh rig is used for the list-page half of the test.
        rig = std::make_unique<Rig>();
        rig->steps.start(Conditions());
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        // The browser arrives at the result address but no list markup is answered, so the overrun
        // comes while the result page is awaited.
        rig->list.arriveAt(QUrl(resultUrl()));
        emit rig->list.pageOverran();
        QCOMPARE(rig->list.navigations().last(), lawyerSearchForm); // the search again, from its form
        // Only two list navigations are made: the first search form and this single retry.
        QCOMPARE(rig->list.navigations().size(), 2);
        QVERIFY(rig->steps.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestPageStepsDetails)
#include "test_pagesteps_details.moc"
