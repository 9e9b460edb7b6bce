// From the search form to the first result page: the form's address and
// scripts, the access check in its place, the chosen order, and the
// combinations searched in turn.

#include "pagestepsrig.h"

// Each slot works through the shared rig: it starts the page steps with a set of conditions, then
// plays the fake list browser's loads and answers by hand and checks the calls, scripts, state and
// sink that follow.
class TestPageStepsSearchForm : public QObject, PageStepsRig
{
    Q_OBJECT

private slots:
    // A new Rig for every test function and every data row, so browsers, clock and sink never
    // carry calls or rows over from the row before.
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    // The form's address is the given origin plus a path picked by mode: corporations go to
    // /general_search/corporate_top, lawyers to /general_search. The port row shows the scheme,
    // host and port are kept as given, so a local server can stand in for the directory.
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
        // Start makes one call in all, a navigation of the list browser; the detail browser is not
        // touched until a result list names detail pages.
        QCOMPARE(rig->list.calls, QStringList{"navigate " + address});
        QVERIFY(rig->detail.calls.isEmpty());
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchForm));
        QVERIFY(rig->steps.isRunning());
    }

    void searchFormLoadRunsPageText()
    {
        // At this stage the form has loaded, and the only script run so far is the one that reads
        // the page's text.
        driveTo(AtSearchFormText);
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchFormText));
    }

    void emptySearchFormResultChangesNothing()
    {
        driveTo(AtSearchFormText);
        // An empty text is not read as a form. No further script runs, the step stays where it
        // was, and the run is still waiting.
        rig->list.answer(QString());
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchFormText));
        QVERIFY(rig->steps.isRunning());
    }

    // Class 0 needs no checkbox: the steps only fill the area and click search. Any other class
    // clicks the first label and then the label at the class's index. For example, entry 2 gives
    // label [0], label [2], area and button, four scripts.
    void searchFormScripts_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("scripts");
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
        conditions.classList = QList<int>{entry};
        rig->steps.start(conditions);
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        // The page text comes first, then the form's scripts in exactly this order.
        QCOMPARE(rig->list.scripts(), QStringList{pageTextScript} + scripts);
        // Only the button click is meant to move the page on; the steps make no navigation of
        // their own, so there is still just the form's.
        QCOMPARE(rig->steps.state(), at(Walk::Step::SearchSent));
        QCOMPARE(rig->list.navigations().size(), 1);
    }

    void challengePage_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isChallenge");
        // A line is a challenge only where a "<div" followed by a space carries the marker as a
        // whole quoted attribute value. The later rows fail one of these conditions: a tab instead
        // of the space, a second class in the value, an upper-case tag, a span, or the marker on a
        // child of a bare div.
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
        rig->list.answerPage(challenge(line));
        if (isChallenge) {
            // A challenge ends the run before any form script runs, so the page text is the only
            // script the form gets.
            QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Challenge});
            QCOMPARE(rig->steps.state(), finished(RunOutcome::Challenge));
            QCOMPARE(rig->list.scripts(), QStringList{pageTextScript});
            QVERIFY(!rig->steps.isRunning());
        } else {
            QVERIFY(rig->sink.outcomes.isEmpty());
            // A line that is not a challenge is ignored, and the form is filled and sent as usual:
            // the page text plus the search scripts.
            QCOMPARE(rig->list.scripts().size(), 3);
            QCOMPARE(rig->steps.state(), at(Walk::Step::SearchSent));
        }
    }

    // Order 0 is the list as it first arrives and needs no second request. Any other index, the
    // unchecked -1 among them, navigates again to the result address with its suffix appended, and
    // for -1 that suffix is empty.
    void sortOrder_data()
    {
        QTest::addColumn<int>("sortIndex");
        QTest::addColumn<QString>("suffix");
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
        // Arriving at the result address is the point where the steps decide whether to send the
        // sort.
        rig->list.arriveAt(QUrl(resultUrl()));
        if (sortIndex != 0) {
            QCOMPARE(rig->list.navigations(), (QStringList{lawyerSearchForm, resultUrl() + suffix}));
            QCOMPARE(rig->steps.state(), at(Walk::Step::SortSent));
            rig->list.completeNavigation();
        }
        // Either way the last script is the page-text read, taken from the first page or from the
        // sorted page.
        QCOMPARE(rig->list.navigations().size(), sortIndex == 0 ? 1 : 2);
        QCOMPARE(rig->list.scripts().last(), pageTextScript);
        QCOMPARE(rig->steps.state(), at(Walk::Step::ResultText));
    }

    // Two classes and two areas make four combinations. Each begins with a new navigation to the
    // form, and the area changes fastest within a class.
    void combinationsInOrder()
    {
        RunConditions conditions = Conditions();
        conditions.classList = QList<int>{0, 1};
        conditions.areaList = QStringList{QStringLiteral("東京都"), QStringLiteral("大阪府")};
        rig->steps.start(conditions);
        QStringList searched;
        QList<int> combinationsSeen;
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(rig->steps.state(), at(Walk::Step::SearchForm));
            QCOMPARE(rig->list.navigations().size(), k + 1);
            QCOMPARE(rig->list.navigations().last(), lawyerSearchForm);
            // The combination index the sink holds just before each search records the order in
            // which combinations were taken up.
            combinationsSeen << rig->sink.combinations;
            const int before = rig->list.scripts().size();
            // An empty result list ends the combination at once, so the next loop turn finds the
            // steps back at the search form.
            searchAndList(resultList(0, {}));
            // Between the two page texts: the search scripts, the area second to last.
            const QStringList scripts = rig->list.scripts().mid(before + 1, rig->list.scripts().size() - before - 2);
            // Worked for class 1: its seven scripts run page text, label 0, label 1, area, button,
            // page text. mid keeps the middle four, and the area is the second to last of those.
            searched << QStringLiteral("%1 scripts, %2").arg(scripts.size()).arg(scripts.at(scripts.size() - 2));
        }
        const auto search = [](int scripts, const QString &area) {
            return QStringLiteral("%1 scripts, %2").arg(scripts).arg(SearchFieldScript(area));
        };
        QCOMPARE(searched, (QStringList{search(2, "東京都"), search(2, "大阪府"), search(4, "東京都"), search(4, "大阪府")}));
        QCOMPARE(combinationsSeen, (QList<int>{0, 1, 2, 3}));
        // The sink holds the last combination's index, 3, not the count of 4.
        QCOMPARE(rig->sink.combinations, 3);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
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

QTEST_GUILESS_MAIN(TestPageStepsSearchForm)
#include "test_pagesteps_searchform.moc"
