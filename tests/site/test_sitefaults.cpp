// The ways the imitation site misbehaves on purpose: hostile routes, failing,
// refused, hanging, slow and busy pages, the access check, a form without its field.
#include "sitereading.h"

#include "extraction/detailreaders.h"

#include <QNetworkCookie>
#include <QTest>

class TestSiteFaults : public QObject
{
    Q_OBJECT

private:
    // A shared client for tests that need no cookie jar or connections of their own; the hanging,
    // refusal and cookie tests create separate managers.
    QNetworkAccessManager network;

private slots:
    // The hostile pages' scripts, and their redirect to the other origin.
    void hostileRoutes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("marker");
        QTest::newRow("service worker") << "/hostile-sw.js" << 200 << QByteArray() << "fetch('http://127.0.0.2:9/worker')";
        QTest::newRow("worker") << "/hostile-worker.js" << 200 << QByteArray() << "fetch('/hostile-bounce?worker')";
        // An empty marker is contained in every body, so this row checks only the 302 status and
        // the Location header.
        QTest::newRow("redirect") << "/hostile-bounce?fetch" << 302 << QByteArray("http://127.0.0.2:9/bounced") << "";
    }
    void hostileRoutes()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(QString, marker);
        SiteOptions options = smallSite();
        options.hostileOrigin = QStringLiteral("http://127.0.0.2:9");
        DirectorySite hostile(options);
        QVERIFY(hostile.listen());
        // The final false stops fetch from following redirects, so the 302 and its Location reach
        // the checks.
        const Fetched page = fetch(network, QUrl(hostile.origin().toString() + path), 10000, false);
        QCOMPARE(page.status, status);
        QCOMPARE(page.location, location);
        QVERIFY(page.body.contains(marker));
    }

    void failingDetailAnswers500()
    {
        SiteOptions options = smallSite();
        // Only L00003 is set to fail; its neighbour L00004 must still answer 200.
        options.failingDetail = QStringLiteral("L00003");
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        const Fetched failing = fetch(network, QUrl(faulty.origin().toString() + faulty.detailPath(0, "L00003")));
        QCOMPARE(failing.status, 500);
        QVERIFY(failing.body.contains(QStringLiteral("エラー")));
        QCOMPARE(fetch(network, QUrl(faulty.origin().toString() + faulty.detailPath(0, "L00004"))).status, 200);
    }

    // Detail pages refused for a while, whichever they are, then back.
    void detailsRefusedForAWhile()
    {
        SiteOptions options = smallSite();
        // Counting detail requests from one, the second and the next two after it get 503 whatever
        // their id: in the sequence below requests 2 to 4 are refused and 5 and 6 answered.
        options.refuseDetailsFrom = 2;
        options.refusedDetails = 3;
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        QList<int> statuses;
        for (const QString id : {"L00003", "L00003", "L00004", "L00003", "L00005", "L00004"})
            statuses << fetch(network, QUrl(faulty.origin().toString() + faulty.detailPath(0, id))).status;
        QCOMPARE(statuses, (QList<int>{200, 503, 503, 503, 200, 200}));
        // The search form is not a detail page and is answered normally.
        QCOMPARE(fetch(network, QUrl(faulty.origin().toString() + QStringLiteral("/general_search"))).status, 200);
    }

    // The hanging page keeps its connection silent; the site goes on serving others.
    void hangingDetailNeverAnswers()
    {
        SiteOptions options = smallSite();
        options.hangingDetail = QStringLiteral("L00003");
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        QNetworkAccessManager client;
        // A short wait is given and the reply must still be unfinished, while the site has already
        // logged the request.
        const Fetched hanging = fetch(client, QUrl(faulty.origin().toString() + faulty.detailPath(0, "L00003")), 500);
        QVERIFY(!hanging.finished);
        QCOMPARE(faulty.requests().size(), 1);
        // The same client then gets another detail page, showing that the silent connection does
        // not stop the site.
        QCOMPARE(fetch(client, QUrl(faulty.origin().toString() + faulty.detailPath(0, "L00004"))).status, 200);
    }

    void refuseAfterClosesConnections_data()
    {
        QTest::addColumn<int>("refuseAfter");
        QTest::newRow("at once") << 0;
        QTest::newRow("after two") << 2;
    }
    void refuseAfterClosesConnections()
    {
        QFETCH(int, refuseAfter);
        SiteOptions options = smallSite();
        // The site serves refuseAfter requests, then closes connections: the loop takes the
        // allowed ones and the next ends in a network error with no HTTP status.
        options.refuseAfter = refuseAfter;
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        QNetworkAccessManager client;
        const QUrl form(faulty.origin().toString() + QStringLiteral("/general_search"));
        for (int i = 0; i < refuseAfter; ++i)
            QCOMPARE(fetch(client, form).status, 200);
        const Fetched refused = fetch(client, form);
        QVERIFY(refused.finished);
        QVERIFY(refused.error != QNetworkReply::NoError);
        QCOMPARE(refused.status, 0);
        // Refused connections are not logged, so the log holds just the served requests.
        QCOMPARE(faulty.requests().size(), refuseAfter);
    }

    // Each letter is one search-form request: C the challenge page, F the form;
    // "p" visits the pass link on the challenge page, without following its redirect.
    void challenge_data()
    {
        // challengeFirst is how many form requests get the challenge regardless of cookies;
        // untilCookie also challenges every form request sent without the pass cookie, as in
        // "CCpF", where the second C comes only from the missing cookie.
        QTest::addColumn<int>("challengeFirst");
        QTest::addColumn<bool>("untilCookie");
        QTest::addColumn<QString>("steps");
        QTest::newRow("no challenge") << 0 << false << "FFF";
        QTest::newRow("first two") << 2 << false << "CCFF";
        QTest::newRow("first two, passing does not shorten it") << 2 << false << "CpCF";
        QTest::newRow("until the cookie") << 0 << true << "CCpFF";
        QTest::newRow("first one, then until the cookie") << 1 << true << "CCpF";
    }
    void challenge()
    {
        QFETCH(int, challengeFirst);
        QFETCH(bool, untilCookie);
        QFETCH(QString, steps);
        SiteOptions options = smallSite();
        options.challengeFirst = challengeFirst;
        options.challengeUntilCookie = untilCookie;
        DirectorySite challenging(options);
        QVERIFY(challenging.listen());
        QNetworkAccessManager client; // its own cookie jar
        int form = 0;
        for (QChar step : steps) {
            if (step == u'p') {
                const QUrl pass(challenging.origin().toString() + QStringLiteral("/challenge/pass"));
                // The pass link answers 302 and leaves its cookie in this client's jar; redirects
                // are not followed, so the status seen is the redirect's.
                QCOMPARE(fetch(client, pass, 10000, false).status, 302);
                continue;
            }
            // Both forms are guarded alike.
            const QString path = form++ % 2 ? QStringLiteral("/general_search/corporate_top") : QStringLiteral("/general_search");
            const Fetched page = fetch(client, QUrl(challenging.origin().toString() + path));
            QCOMPARE(page.status, 200);
            // Each form request gives exactly one of the two pages: a challenge without the search
            // field, or the form without the challenge.
            QCOMPARE(isChallenge(page.body), step == u'C');
            QCOMPARE(hasSearchField(page.body), step == u'F');
        }
    }

    void passingSetsLastingCookie()
    {
        SiteOptions options = smallSite();
        options.challengeUntilCookie = true;
        DirectorySite challenging(options);
        QVERIFY(challenging.listen());
        QNetworkAccessManager client;
        const Fetched challengePage = fetch(client, QUrl(challenging.origin().toString() + QStringLiteral("/general_search/corporate_top")));
        // The challenge page posts to the pass route and carries the requested path as the value
        // to return to.
        QVERIFY(challengePage.body.contains(QStringLiteral("action=\"/challenge/pass\"")));
        QVERIFY(challengePage.body.contains(QStringLiteral("value=\"/general_search/corporate_top\"")));

        // The next parameter is the percent-encoded form path; the 302 must point back to it
        // decoded.
        const Fetched pass = fetch(client, QUrl(challenging.origin().toString()
                                                + QStringLiteral("/challenge/pass?next=%2Fgeneral_search%2Fcorporate_top")),
                                   10000, false);
        QCOMPARE(pass.status, 302);
        QCOMPARE(pass.location, QByteArray("/general_search/corporate_top"));
        // Exactly one cookie, passed=1 for the whole site, with an expiry over 300 days ahead, not
        // a session cookie.
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(pass.setCookie);
        QCOMPARE(cookies.size(), 1);
        QCOMPARE(cookies[0].name(), QByteArray("passed"));
        QCOMPARE(cookies[0].value(), QByteArray("1"));
        QCOMPARE(cookies[0].path(), QStringLiteral("/"));
        QVERIFY(!cookies[0].isSessionCookie());
        QVERIFY(cookies[0].expirationDate() > QDateTime::currentDateTimeUtc().addDays(300));

        // The client's jar now sends the cookie, so the form is served; the request log confirms
        // the cookie header arrived.
        const Fetched form = fetch(client, QUrl(challenging.origin().toString() + QStringLiteral("/general_search/corporate_top")));
        QVERIFY(hasSearchField(form.body));
        const DirectorySite::Request last = challenging.requests().last();
        QCOMPARE(last.method, QStringLiteral("GET"));
        QCOMPARE(last.path, QStringLiteral("/general_search/corporate_top"));
        QVERIFY(last.cookie.contains("passed=1"));
    }

    // The delay runs on a timer: the event loop turns between taking the request and answering it.
    void delayDoesNotBlock()
    {
        SiteOptions options = smallSite();
        options.delayMs = 50;
        DirectorySite slow(options);
        QVERIFY(slow.listen());
        QStringList events;
        // Each received request schedules a zero-delay timer; if the delay blocked the event loop,
        // "served" would be logged before that timer fired.
        connect(&slow, &DirectorySite::requestReceived, this, [&events, this] {
            events.append(QStringLiteral("received"));
            QTimer::singleShot(0, this, [&events] { events.append(QStringLiteral("loop turned")); });
        });
        connect(&slow, &DirectorySite::requestServed, this, [&events] { events.append(QStringLiteral("served")); });
        const Fetched page = fetch(network, QUrl(slow.origin().toString() + QStringLiteral("/general_search")));
        QCOMPARE(page.status, 200);
        QVERIFY(hasSearchField(page.body));
        QCOMPARE(events, QStringList({"received", "loop turned", "served"}));
    }

    // The same requests in every row; L00003 and L00007 are the busy pages, each counted on its own.
    void busyDetails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("retryAfter");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<int>>("statuses");
        // Same six requests per row: with one busy answer per page L00003 and L00007 are busy only
        // on their first request, while -1 keeps them busy on every request, and busyAllDetails
        // makes L00004's first request busy too.
        QTest::newRow("503, in seconds, once") << 503 << "6" << 1 << false << QList<int>{503, 503, 200, 200, 200, 200};
        QTest::newRow("429, an HTTP date, once") << 429 << "Wed, 21 Oct 2026 07:28:00 GMT" << 1 << false
                                                 << QList<int>{429, 429, 200, 200, 200, 200};
        QTest::newRow("429 without Retry-After") << 429 << "" << 1 << false << QList<int>{429, 429, 200, 200, 200, 200};
        QTest::newRow("for ever") << 503 << "6" << -1 << false << QList<int>{503, 503, 503, 200, 503, 503};
        QTest::newRow("every detail page") << 503 << "120" << 1 << true << QList<int>{503, 503, 200, 503, 200, 200};
    }
    void busyDetails()
    {
        QFETCH(int, status);
        QFETCH(QString, retryAfter);
        QFETCH(int, times);
        QFETCH(bool, all);
        QFETCH(QList<int>, statuses);
        SiteOptions options = smallSite();
        options.busyDetails = {QStringLiteral("L00003"), QStringLiteral("L00007")};
        options.busyAllDetails = all;
        options.busyStatus = status;
        options.busyRetryAfter = retryAfter;
        options.busyTimes = times;
        DirectorySite busy(options);
        QVERIFY(busy.listen());
        const QStringList ids = {"L00003", "L00007", "L00003", "L00004", "L00007", "L00003"};
        QStringList paths;
        for (int i = 0; i < ids.size(); ++i) {
            const Fetched page = fetch(network, QUrl(busy.origin().toString() + busy.detailPath(0, ids[i])));
            QCOMPARE(page.status, statuses[i]);
            const bool isBusy = statuses[i] != 200;
            // Retry-After appears only on busy answers and only when set; an empty setting sends
            // no header, and the value is passed through verbatim, whether seconds or an HTTP
            // date.
            QCOMPARE(page.hasHeader("Retry-After"), isBusy && !retryAfter.isEmpty());
            QCOMPARE(QString::fromUtf8(page.header("Retry-After")), isBusy ? retryAfter : QString());
            QCOMPARE(page.body.contains(QStringLiteral("ただいま混み合っています")), isBusy);
            // The busy page must not be taken for a lawyer detail page by the extraction reader,
            // while the normal answers must be.
            QCOMPARE(IsLawyerDetailPage(pageText(page.body)), !isBusy);
            // The log records paths, so each expected entry keeps only the path of the detail URL.
            paths.append(QUrl(busy.detailPath(0, ids[i])).path());
        }
        QStringList logged;
        for (const DirectorySite::Request &request : busy.requests())
            logged.append(request.path);
        // Busy answers are logged too, one entry per request, in order.
        QCOMPARE(logged, paths);
    }

    void formWithoutField_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("lawyers") << "/general_search";
        QTest::newRow("corporations") << "/general_search/corporate_top";
    }
    void formWithoutField()
    {
        QFETCH(QString, path);
        SiteOptions options = smallSite();
        // The form keeps its class checkboxes and search button but lacks the inputL field, so
        // readers meet a form missing only that field.
        options.formWithoutField = true;
        DirectorySite broken(options);
        QVERIFY(broken.listen());
        const Fetched page = fetch(network, QUrl(broken.origin().toString() + path));
        QCOMPARE(page.status, 200);
        QVERIFY(!page.body.contains(QStringLiteral("inputL")));
        QCOMPARE(page.body.count(QStringLiteral("class=\"checkboxLabel\"")), 3);
        QVERIFY(page.body.contains(QStringLiteral("id=\"buttonSearch\"")));
    }
};

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestSiteFaults)
#include "test_sitefaults.moc"
