// Loads that fail, ask to wait, hop, hang or are replaced and stopped, and the
// gate every request of the hidden pages waits for.
#include "browserfixture.h"
#include "manualclock.h"

class TestBrowserNavigation : public QObject
{
    Q_OBJECT

private slots:
    void failedLoadsReportStatus_data();
    void failedLoadsReportStatus();
    void navigationReplacesPendingOne();
    void busyAnswerIsReadOffItsHeader_data();
    void busyAnswerIsReadOffItsHeader();
    void furtherRequestsOfAPageAreBounded_data();
    void furtherRequestsOfAPageAreBounded();
    void everyRequestWaitsForTheGate();
    void stopDropsEverythingIssuedBefore_data();
    void stopDropsEverythingIssuedBefore();

private:
    TestSite site;
};

void TestBrowserNavigation::failedLoadsReportStatus_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QString>("shownText"); // what the page shows; empty: not checked
    QTest::newRow("server error") << site.url("/error") << 500 << QString("サーバーエラー");
    QTest::newRow("not found") << site.url("/missing") << 404 << QString("見つかりません");
    QTest::newRow("connection refused") << QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()))
                                        << -102 << QString();
}

void TestBrowserNavigation::failedLoadsReportStatus()
{
    QFETCH(QUrl, address);
    QFETCH(int, errorStatus);
    QFETCH(QString, shownText);
    BrowserOnSite b(originOf(address));
    QCOMPARE(load(b.browser, address), Completion(false, errorStatus));
    QCOMPARE(b.browser.locationUrl(), address);
    if (!shownText.isEmpty())
        QCOMPARE(fromJsonString(run(b.browser, "document.body.textContent")), shownText);
}

void TestBrowserNavigation::navigationReplacesPendingOne()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);

    const size_t hangingBefore = site.hanging.size();
    b.browser.navigate(site.url("/hang"));
    QTRY_COMPARE_WITH_TIMEOUT(site.hanging.size(), hangingBefore + 1, ReportTimeout);
    b.browser.navigate(site.url("/form"));
    QCOMPARE(takeCompletion(completions), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl(), site.url("/form"));
    QTest::qWait(QuietTime);
    QCOMPARE(completions.size(), 0);
}

// The first busy answer comes before the watch is there; once it is, the
// wait a busy answer asks for is read off its header, a date as of the time
// on the run's clock. The browser goes without harm with the watch still on.
void TestBrowserNavigation::busyAnswerIsReadOffItsHeader_data()
{
    QTest::addColumn<QString>("retryAfter");
    QTest::newRow("seconds") << "120";
    QTest::newRow("HTTP date, two minutes on") << "Sun, 13 Dec 2026 12:02:00 GMT";
}

void TestBrowserNavigation::busyAnswerIsReadOffItsHeader()
{
    QFETCH(QString, retryAfter);
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC));
    BrowserOnSite b(site, clock);
    QUrl busy = site.url("/busy");
    busy.setQuery(QUrlQuery{{"after", retryAfter}});
    // The clock stands still: its gate lets each load out once told the time has come.
    const auto loadBusy = [&] {
        QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
        b.browser.navigate(busy);
        clock.advance(0);
        return takeCompletion(completions);
    };
    QCOMPARE(loadBusy(), Completion(false, 429));
    QCOMPARE(b.browser.waitAsked().kind, WaitAsked::Unknown);
    // The watch takes a moment to start.
    for (int tries = 0; tries < 20 && b.browser.waitAsked().kind == WaitAsked::Unknown; ++tries) {
        QTest::qWait(500);
        QCOMPARE(loadBusy(), Completion(false, 429));
    }
    QCOMPARE(b.browser.waitAsked().kind, WaitAsked::For);
    QCOMPARE(b.browser.waitAsked().ms, 120000);
}

// Redirects and a page's own navigations are followed a few hops, each as a
// request of its own; a login asked for is refused at once, not asked again.
void TestBrowserNavigation::furtherRequestsOfAPageAreBounded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Completion>("completion");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<int>("requests");
    QTest::newRow("redirects") << "/hop/3" << Completion(true, 0) << "/hop/0" << 1;
    QTest::newRow("redirect loop") << "/loop" << Completion(false, Browser::TooManyHopsStatus) << "/loop"
                                   << WebEngineBrowser::MaxHops + 1;
    QTest::newRow("login") << "/login" << Completion(false, 401) << "/login" << 1;
}

void TestBrowserNavigation::furtherRequestsOfAPageAreBounded()
{
    QFETCH(QString, path);
    QFETCH(Completion, completion);
    QFETCH(QString, counted);
    QFETCH(int, requests);
    BrowserOnSite b(site);
    site.noted.clear();
    QCOMPARE(load(b.browser, site.url(path)), completion);
    if (completion.first)
        QCOMPARE(b.browser.locationUrl(), site.url(counted));
    QTest::qWait(QuietTime);
    QCOMPARE(site.count(counted), requests);
}

// With a pause, every request of two browsers on one gate (loads, redirects,
// a page that navigates itself) is one the gate let out, at least the pause
// after the one before on its clock; a stop drops what waits.
void TestBrowserNavigation::everyRequestWaitsForTheGate()
{
    constexpr int pause = 200;
    BrowserOnSite b(site);
    b.gate.setPauseMs(pause);
    WebEngineBrowser other(b.profile.hiddenPages(site.origin()), site.origin(), b.gate, &b.window, QPoint(-15, -15));
    // A new view's first request waits for its renderer; the gate counts the pause from the real start.
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));

    QSignalSpy letOut(&b.gate, &RequestGate::letOut);
    site.noted.clear();
    other.navigate(site.url("/restless"));
    QCOMPARE(load(b.browser, site.url("/hop/2")), Completion(true, 0));
    QTRY_COMPARE_WITH_TIMEOUT(site.count("/restless"), WebEngineBrowser::MaxHops + 1, ReportTimeout);
    QTest::qWait(2 * pause);
    QCOMPARE(site.count("/restless"), WebEngineBrowser::MaxHops + 1);
    QCOMPARE(site.count("/hop/2") + site.count("/hop/1") + site.count("/hop/0"), 3);
    QCOMPARE(letOut.size(), site.noted.size());
    for (qsizetype i = 1; i < letOut.size(); ++i) {
        const qint64 gap = letOut.at(i).at(0).toLongLong() - letOut.at(i - 1).at(0).toLongLong();
        QVERIFY2(gap >= pause, qPrintable(QString::number(gap)));
    }

    b.browser.navigate(site.url("/hop/0"));
    b.browser.stop();
    QTest::qWait(2 * pause);
    QCOMPARE(site.count("/hop/0"), 1);
    QCOMPARE(letOut.size(), site.noted.size());
}

void TestBrowserNavigation::stopDropsEverythingIssuedBefore_data()
{
    QTest::addColumn<bool>("navigateAtOnce");
    QTest::newRow("next navigation later") << false;
    QTest::newRow("next navigation at once") << true;
}

void TestBrowserNavigation::stopDropsEverythingIssuedBefore()
{
    QFETCH(bool, navigateAtOnce);
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    QSignalSpy results(&b.browser, &Browser::scriptResult);

    const size_t hangingBefore = site.hanging.size();
    b.browser.navigate(site.url("/hang"));
    QTRY_COMPARE_WITH_TIMEOUT(site.hanging.size(), hangingBefore + 1, ReportTimeout);
    b.browser.runScript("'issued before the stop'");
    b.browser.stop();
    if (!navigateAtOnce) {
        QTest::qWait(QuietTime);
        QCOMPARE(b.browser.locationUrl(), site.url("/page"));
    }

    b.browser.navigate(site.url("/form"));
    QCOMPARE(takeCompletion(completions), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl(), site.url("/form"));
    QTest::qWait(QuietTime);
    QCOMPARE(completions.size(), 0);
    QCOMPARE(results.size(), 0);
}

int main(int argc, char *argv[])
{
    return RunBrowserTests<TestBrowserNavigation>(argc, argv);
}

#include "test_browsernavigation.moc"
