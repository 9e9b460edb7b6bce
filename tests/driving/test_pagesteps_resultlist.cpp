// The result list walked page by page: the start position, a continuation's
// way back to its last entry, lists that cannot be followed to their end,
// and what the status and the progress say meanwhile.

#include "pagestepsrig.h"

// Tests the result-list side of the page steps. This covers following result pages, skipping to a
// start position, and resuming an interrupted run after its last entry done. It also covers ending
// an area whose list cannot be followed, and the status texts and positions the sink records along
// the way. Each slot builds a fresh Rig and starts a run whose Conditions may add the area 大阪府, a
// startEntry or a continueAfter position. It then answers the list browser and the detail browser
// in turn, in the order the steps request pages. QTRY_COMPARE, which processes events until its
// values match, is used where the next list navigation need not follow the answer at once.
class TestPageStepsResultList : public QObject, PageStepsRig
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and data row, so each case starts with no
    // navigations, rows or statuses.
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    // An interrupted run of seven entries done, five to a page, goes on after
    // its last entry on the page that holds it, wherever that entry went. An
    // entry listed again on the second page is not counted twice.
    void continuesAfterTheLastEntryDone_data()
    {
        QTest::addColumn<QList<int>>("pageTwo"); // the entries result page 2 lists now
        QTest::addColumn<QString>("next");       // the detail page requested first
        QTest::addColumn<int>("countBefore");    // the status count when it is requested
        QTest::addColumn<bool>("listChanged");
        // In every row, page 2 used to list entries 6–10 and entry 7 was done. If 7 is still
        // there, reading goes on with 8. If it moved to index 3 (5–9), reading still goes on with
        // 8, and the list counts as changed. If 7 is gone, the recorded count of 7 places the next
        // entry at index 2 of page 2, which is detail(18). If 7 is now last on page 2 (3–7), page
        // 3 is loaded instead.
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
        // The second field is the area position (1, 大阪府), the third is the entries done (7), and
        // the fourth is the last entry's address.
        conditions.continueAfter = RunPosition{0, 1, 7, detail(7)};
        rig->steps.start(conditions);
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        // A continuation searches its recorded area directly; it does not start with the first
        // area.
        QVERIFY(rig->list.scripts().contains(SearchFieldScript(QStringLiteral("大阪府"))));
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultList(20, {detail(1), detail(2), detail(3), detail(4), detail(5)}, "?page=2"));
        QTRY_COMPARE(rig->list.navigations().last(), resultUrl(2));
        // None of entries 1–5 on the first page is read, because the last entry done lies on a
        // later page.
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
        // The status already shows 7 of 20, carrying over the entries done before the
        // interruption.
        QCOMPARE(rig->sink.statuses.last(), StatusText(QStringLiteral("大阪府"), countBefore, 20));
        QCOMPARE(rig->steps.listChangedSinceInterruption(), listChanged);
        QVERIFY(rig->sink.rows.isEmpty());
    }

    // After every detail page and at every further combination the run says where it stands.
    void progressIsReported()
    {
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        rig->steps.start(conditions);
        searchAndList(resultList(2, {detail(1), detail(2)}));
        readDetail(lawyer(QStringLiteral("一")));
        QVERIFY(detailRequested(2));
        readDetail(lawyer(QStringLiteral("二")));
        QTRY_COMPARE(rig->list.navigations().size(), 2);
        // One position is recorded after each detail read, with the entries done and the count: 2
        // hits, then 1 and 2 written. A further position is recorded when 大阪府 begins, with nothing
        // done and no count.
        const QList<RunPosition> expected{{0, 0, 1, detail(1), {2, 0, 1}}, {0, 0, 2, detail(2), {2, 0, 2}}, {0, 1, 0, QString()}};
        QCOMPARE(rig->sink.positions, expected);
    }

    void resultListWithoutEntries_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("areas");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<RunOutcome>>("outcomes");
        const QString noneRead = StatusText(QStringLiteral("東京都"), 0, 0);
        // A hit count of -1 makes resultList omit the count. Both a missing count and a count of 0
        // show a single 0/0 status, while a count of 4 with no entries shows none. With one area
        // the run completes; with two, the next combination begins and no outcome is recorded.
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
            // The search form is loaded twice: once for the first search and once for the second
            // area's search.
            QCOMPARE(rig->list.navigations(), (QStringList{lawyerSearchForm, lawyerSearchForm}));
            QCOMPARE(rig->sink.combinations, 1);
        } else {
            QCOMPARE(rig->steps.state(), finished(outcomes.first()));
            QCOMPARE(rig->sink.combinations, 0);
        }
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QList<bool>>("pagesWithText");
        QTest::addColumn<QStringList>("statuses");
        const QString tokyo = QStringLiteral("東京都");
        QTest::newRow("counted") << 0 << 7 << QList<bool>{true, true} << QStringList{StatusText(tokyo, 1, 7), StatusText(tokyo, 2, 7)};
        QTest::newRow("no count") << 0 << -1 << QList<bool>{true, true}
                                  << QStringList{StatusText(tokyo, 1, 0), StatusText(tokyo, 2, 0)};
        // The second page answers empty text. It gets no status and no row, and the third page
        // shows 2/7, so the count reflects rows written rather than pages requested.
        QTest::newRow("empty page keeps the text") << 0 << 7 << QList<bool>{true, false, true}
                                                   << QStringList{StatusText(tokyo, 1, 7), StatusText(tokyo, 2, 7)};
        // classList {2} puts that class's name at the front of the status in place of the default
        // class.
        QTest::newRow("class 2") << 2 << 3 << QList<bool>{true} << QStringList{QStringLiteral("沖縄特別会員 - 東京都 : 1/3件 取得中...")};
    }
    void statusTexts()
    {
        QFETCH(int, entry);
        QFETCH(int, hits);
        QFETCH(QList<bool>, pagesWithText);
        QFETCH(QStringList, statuses);
        RunConditions conditions = Conditions();
        // The entry column sets the class position used for the whole run.
        conditions.classList = QList<int>{entry};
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

    void pagingThroughResultPages()
    {
        const QString person = lawyer(QStringLiteral("氏名"));
        rig->steps.start(Conditions());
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
        // Page 2 announces 99 hits, yet every status below stays at /5: the first page's count is
        // the one that is kept.
        rig->list.answerPage(resultList(99, {detail(3), detail(4)}, QStringLiteral("?page=3")));
        QCOMPARE(rig->detail.navigations().size(), 3);
        readDetail(person);
        QVERIFY(detailRequested(4));
        readDetail(person);
        QTRY_COMPARE(rig->list.navigations().size(), 3);
        QCOMPARE(rig->list.navigations().last(), resultUrl(3));
        rig->list.completeNavigation();
        // Page 3 announces no count and has no next link, so entry 5 ends the list and the run.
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
        // Each row ends the first area early. A link back to page 1 lets entries 1 and 2 be read
        // (2 rows). An off-site link, a different port or a refused address stops after entry 1. A
        // page that only re-lists entry 1 through a changed query adds nothing new. Hit count 1
        // with a second entry on page 2 ends the area before entry 2 is read.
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
        // A relative link is resolved against the result address and followed. Absolute links to
        // another host or port are never navigated, so those rows go straight to the next area.
        if (pageTwo.startsWith(u'?')) {
            QCOMPARE(rig->list.navigations().last(), QUrl(resultUrl()).resolved(QUrl(pageTwo)).toString());
            if (pageTwoRefused) {
                // This status stands for an address the browser refused, so page 2 never loads.
                rig->list.completeNavigation(false, Browser::RefusedAddressStatus);
            } else {
                rig->list.completeNavigation();
                rig->list.answerPage(resultList(hitCount, {detail(pageTwoEntry)}, pageThree));
                // Only a second page showing a new entry leads to a detail request. A re-listed or
                // over-count entry is not requested.
                if (rig->detail.navigations().size() == 2)
                    readDetail(lawyer(QStringLiteral("二")));
            }
        }
        // The next area, searched as usual.
        QCOMPARE(rig->list.navigations().last(), lawyerSearchForm);
        QCOMPARE(rig->sink.combinations, 1);
        // The second area has no entries. The run then ends with ListNotFollowed rather than
        // Completed, because the first area was cut short.
        searchAndList(resultList(0, {}));
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::ListNotFollowed});
        QCOMPARE(rig->sink.rows.size(), rows);
        QCOMPARE(rig->detail.navigations().removeDuplicates(), 0);
        for (const QString &address : rig->list.navigations())
            QVERIFY2(address.startsWith(QStringLiteral("https://directory.test/")), qPrintable(address));
        QCOMPARE(rig->list.navigations().count(resultUrl(1)), 0); // the link back is not followed
        // Page 2 may be loaded at most once, even when its own link leads back into the list.
        QVERIFY(rig->list.navigations().count(resultUrl(2)) <= 1);
    }

    void startPositionInSecondPage()
    {
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        // With three entries per page, startEntry 5 skips the first page entirely. Reading begins
        // on page 2 with detail(4), and the Tokyo statuses run from 3/8 to 8/8 rather than from 1.
        conditions.startEntry = 5;
        rig->steps.start(conditions);
        searchAndList(resultList(8, {detail(1), detail(2), detail(3)}, QStringLiteral("?page=2")));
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
        // The start position applies to the first combination only, so 大阪府 is read from its first
        // entry, detail(11).
        searchAndList(resultList(2, {detail(11), detail(12)}));
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(4), detail(5), detail(6), detail(7), detail(8), detail(11)}));
        readDetail(lawyer(QStringLiteral("氏名")));
        const QString tokyo = QStringLiteral("東京都");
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
        // The interruption came before any entry was done, so there is no last address to look
        // for.
        conditions.continueAfter = RunPosition{0, areaPos, 0, QString()};
        rig->steps.start(conditions);
        searchAndList(resultList(8, {detail(1), detail(2), detail(3)}, QStringLiteral("?page=2")));
        // Only a continuation in the first combination uses startEntry again; a later one starts
        // at detail(1).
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
        // The start position is beyond the 3 hits, so the Tokyo list ends without any detail read.
        conditions.startEntry = 10;
        rig->steps.start(conditions);
        searchAndList(resultList(3, {detail(1), detail(2), detail(3)}));
        QVERIFY(rig->detail.navigations().isEmpty());
        // The list ended first: the next combination starts at its first entry.
        QCOMPARE(rig->sink.combinations, 1);
        searchAndList(resultList(3, {detail(11), detail(12), detail(13)}));
        QCOMPARE(rig->detail.navigations(), QStringList{detail(11)});
        // No outcome is recorded yet, because the run is still reading the second area.
        QVERIFY(rig->sink.outcomes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPageStepsResultList)
#include "test_pagesteps_resultlist.moc"
