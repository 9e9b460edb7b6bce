/*
 * Drives a WebEngineBrowser against a local QHttpServer site and checks what it loads, refuses,
 * reports and keeps across runs. TestSite serves fixed pages and records what reaches it: the
 * paths of the gated routes, requests left hanging, the last Cookie header and the Host of each
 * /page request. BrowserOnSite builds a profile in a fresh folder, a gate without a pause and a
 * browser confined to one origin. The helpers load, run and takeCompletion turn the browser's
 * navigationCompleted and scriptResult signals into plain values, each bounded by ReportTimeout.
 * main either runs the test slots or, given --visit, acts as a one-shot child process that
 * cookiesOutliveTheProgram starts on a shared profile folder.
 */
#include "driving/requestgate.h"
#include "webengine/browserprofile.h"
#include "webengine/pageconfinement.h"
#include "webengine/pageconsole.h"
#include "webengine/webenginebrowser.h"
#include "directorysite.h"
#include "manualclock.h"
#include "driving/directorypages.h"
#include "otherhost.h"
#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "extraction/texthelpers.h"

#include <QApplication>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int ReportTimeout = 30000; // ms; the first load also starts the browser processes
constexpr int QuietTime = 1500;      // ms to watch for reports that must not come
// The status takeCompletion returns when no completion came in time; it lies far from the statuses
// the rows expect, so a missing report never passes for an expected one.
constexpr int NoReport = INT_MIN;
// Makes the test program visit an address and quit: visitAndQuit().
const QString VisitArgument = QStringLiteral("--visit");

using Completion = std::pair<bool, int>; // success, errorStatus

// A small directory whose detail pages try every way out to another host.
SiteOptions HostileDirectory(const QString &otherOrigin)
{
    // Five lawyers and one corporation keep the directory small, and hostileOrigin names the
    // origin its detail pages aim their attempts at.
    SiteOptions options;
    options.lawyers = 5;
    options.corporations = 1;
    options.hostileOrigin = otherOrigin;
    return options;
}

// The pages the tests need, on 127.0.0.1.
class TestSite
{
public:
    // Every route is registered before listen; the routes that capture this write into the public
    // record fields that tests read and clear.
    TestSite()
    {
        const QByteArray html = "text/html; charset=utf-8";
        server.route("/page", [this, html](const QHttpServerRequest &request) {
            pageHosts << request.value("Host");
            return QHttpServerResponse(html, "<!DOCTYPE html><html><head><title>名簿</title></head><body>"
                                             "<p>東京都千代田区霞が関1丁目1番3号 \"弁護士会館\" 'A+B' 100% &amp; 髙橋</p>"
                                             "</body></html>");
        });
        server.route("/form", [html] {
            return QHttpServerResponse(html, "<html><body><form action=\"/page\" method=\"get\">"
                                             "<input name=\"q\" value=\"札幌\">"
                                             "<button id=\"buttonSearch\" type=\"submit\">検索</button>"
                                             "</form></body></html>");
        });
        server.route("/dialogs", [html] {
            return QHttpServerResponse(html, "<html><body><script>alert('お知らせ');"
                                             "window.confirmAnswer = confirm('続けますか');"
                                             "window.promptAnswer = prompt('入力', '既定');</script></body></html>");
        });
        server.route("/error", [html] {
            return QHttpServerResponse(html, "<html><body>サーバーエラー</body></html>",
                                       QHttpServerResponse::StatusCode::InternalServerError);
        });
        server.route("/missing", [html] {
            return QHttpServerResponse(html, "<html><body>見つかりません</body></html>",
                                       QHttpServerResponse::StatusCode::NotFound);
        });
        // Answers 302 with the same server's /page under the host name localhost, so following the
        // redirect would leave the browser's origin without leaving the server.
        server.route("/away", [this] {
            QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
            response.setHeader("Location", otherHostUrl("/page").toEncoded());
            return response;
        });
        // /hop/N redirects to /hop/N-1, /hop/0 is a page.
        server.route("/hop/<arg>", [this, html](int hopsLeft) {
            note(QStringLiteral("/hop/%1").arg(hopsLeft));
            if (hopsLeft == 0)
                return QHttpServerResponse(html, "<html><body>着きました</body></html>");
            QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
            response.setHeader("Location", QStringLiteral("/hop/%1").arg(hopsLeft - 1).toUtf8());
            return response;
        });
        // Redirects to itself without end, so only the browser's hop limit ends the chain.
        server.route("/loop", [this] {
            note(QStringLiteral("/loop"));
            QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
            response.setHeader("Location", "/loop");
            return response;
        });
        // A page that sends itself again as soon as it is shown.
        server.route("/restless", [this, html] {
            // Noted on every arrival, so count("/restless") is the first load plus each time the
            // page replaced itself.
            note(QStringLiteral("/restless"));
            return QHttpServerResponse(html, "<html><body><script>location.replace('/restless')</script></body></html>");
        });
        server.route("/login", [this, html] {
            note(QStringLiteral("/login"));
            // Answers 401 with a Basic challenge; the login row expects exactly one noted request,
            // so the browser must neither ask for credentials nor send the request again.
            QHttpServerResponse response(html, "<html><body>ログインが必要です</body></html>",
                                         QHttpServerResponse::StatusCode::Unauthorized);
            response.setHeader("WWW-Authenticate", "Basic realm=\"directory\"");
            return response;
        });
        server.route("/away-port", [this] {
            QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
            response.setHeader("Location", otherPortUrl("/page").toEncoded());
            return response;
        });
        // Retry-After: 120, or the value of after.
        server.route("/busy", [html](const QHttpServerRequest &request) {
            const QString after = request.query().queryItemValue("after");
            QHttpServerResponse response(html, "<html><body>busy</body></html>",
                                         QHttpServerResponse::StatusCode::TooManyRequests);
            // A missing or empty after gives 120; the busy test always sends after, either as
            // seconds or as an HTTP date.
            response.setHeader("Retry-After", after.isEmpty() ? QByteArray("120") : after.toUtf8());
            return response;
        });
        server.route("/hang", [this](QHttpServerResponder &&responder) {
            // The responder is moved into hanging and never used, which keeps the request open;
            // tests watch hanging grow to learn that the request really arrived.
            hanging.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        });
        // visit=passed, or the value of v; a session cookie.
        server.route("/cookie/set", [html](const QHttpServerRequest &request) {
            const QString value = request.query().queryItemValue("v");
            QHttpServerResponse response(html, "<html><body>set</body></html>");
            // No Expires or Max-Age is set, so the cookie lasts only for the session unless the
            // profile keeps it.
            response.setHeader("Set-Cookie", "visit=" + (value.isEmpty() ? QByteArray("passed") : value.toUtf8()) + "; Path=/");
            return response;
        });
        server.route("/cookie/clear", [html] {
            QHttpServerResponse response(html, "<html><body>cleared</body></html>");
            // Max-Age=0 makes the engine delete the visit cookie, which the access-check rows see
            // as a removal.
            response.setHeader("Set-Cookie", "visit=; Path=/; Max-Age=0");
            return response;
        });
        server.route("/cookie/show", [this, html](const QHttpServerRequest &request) {
            // Overwritten on every /cookie/show, so a test clears or presets cookieHeader before
            // the load whose header it checks.
            cookieHeader = request.value("Cookie");
            return QHttpServerResponse(html, "<html><body>shown</body></html>");
        });
        // Listens on a free loopback port chosen by the system; the port number is needed by
        // origin(), url() and otherHostUrl().
        port = server.listen(QHostAddress::LocalHost);
    }

    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); }
    QUrl url(const QString &path) const { return QUrl(origin().toString() + path); }
    // The same server under another host name.
    QUrl otherHostUrl(const QString &path) const
    {
        // The same port under the host name localhost: a different origin, yet answered by this
        // same server.
        return QUrl(QStringLiteral("http://localhost:%1%2").arg(port).arg(path));
    }
    // The same host, another port: the recorder.
    QUrl otherPortUrl(const QString &path) const
    {
        // Points at the OtherHost recorder, so its reached() tells whether any request got there.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(otherPort.port()).arg(path));
    }

    // The paths of the gated routes as they were asked for.
    QStringList noted;
    // Counts exact matches, so /hop/0 and /hop/1 are counted apart; the site lives across all
    // slots, so a test clears noted before the requests it counts.
    int count(const QString &path) const { return int(noted.count(path)); }

    std::vector<std::unique_ptr<QHttpServerResponder>> hanging; // requests never answered
    QByteArray cookieHeader;                                     // of the last /cookie/show
    QByteArrayList pageHosts;                                    // Host of every /page request
    OtherHost otherPort; // on 127.0.0.1

private:
    // Only the gated routes (/hop, /loop, /restless, /login) call this, so noted holds nothing
    // else.
    void note(const QString &path) { noted.append(path); }

    QHttpServer server;
    quint16 port = 0;
};

// The profile folders of the tests, each test's a new one. Chromium still writes
// to a folder after its profile is gone, so they are removed only after the
// application object, when the browser processes have ended.
QString profileFoldersRoot;

// A static counter hands out folders 1, 2, 3 and so on under profileFoldersRoot, so no two
// profiles in one process share a folder; the path is only named here, not created.
QString newProfileFolder()
{
    static int count = 0;
    return QDir(profileFoldersRoot).filePath(QString::number(++count));
}

// A gate without a pause, where the pause is not what a test is about.
struct UnpacedGate : RequestGate
{
    // Calls setPauseMs(0) after the base constructor runs, so the gate adds no delay between
    // requests.
    explicit UnpacedGate(RunClock &clock = RunClock::system())
        : RequestGate(clock)
    {
        setPauseMs(0);
    }
};

// A profile in a folder of its own and a browser on it.
struct BrowserOnSite
{
    explicit BrowserOnSite(const TestSite &site, RunClock &clock = RunClock::system())
        : BrowserOnSite(site.origin(), clock)
    {
    }
    // Members are built in declaration order (profile, window, gate, browser), so the browser is
    // given a live profile, gate and parent window; destruction runs in reverse and removes the
    // browser first.
    explicit BrowserOnSite(const QUrl &origin, RunClock &clock = RunClock::system())
        : profile(newProfileFolder())
        , gate(clock)
        , browser(profile.hiddenPages(origin), origin, gate, &window, QPoint(-10, -10))
    {
        // The window is shown after the browser exists, and stays shown until a test hides it.
        window.show();
    }
    BrowserProfile profile;
    QWidget window;
    UnpacedGate gate;
    WebEngineBrowser browser;
};

// Takes the oldest completion already caught, or else waits up to ReportTimeout for one. Arguments
// 0 and 1 of navigationCompleted are the success flag and the status.
Completion takeCompletion(QSignalSpy &completions)
{
    if (completions.isEmpty() && !completions.wait(ReportTimeout))
        return {false, NoReport};
    const QList<QVariant> arguments = completions.takeFirst();
    return {arguments.at(0).toBool(), arguments.at(1).toInt()};
}

Completion load(Browser &browser, const QUrl &url)
{
    // The spy is attached before navigate, so a completion emitted during the call is still
    // caught.
    QSignalSpy completions(&browser, &Browser::navigationCompleted);
    browser.navigate(url);
    return takeCompletion(completions);
}

// The script's JSON result, or a null string when none came.
QString run(Browser &browser, const QString &script)
{
    // As in load, the spy comes before runScript; only the first result caught is returned.
    QSignalSpy results(&browser, &Browser::scriptResult);
    browser.runScript(script);
    // On timeout the null string makes a QTRY_COMPARE fail only this round, and the check is tried
    // again.
    if (!results.wait(ReportTimeout))
        return QString();
    return results.takeFirst().at(0).toString();
}

QString fromJsonString(const QString &json)
{
    // QJsonDocument accepts only an array or an object at top level, so the result is wrapped
    // first: "abc" becomes ["abc"], whose first element is abc. A null, a non-string or an
    // unparsable input yields an empty string.
    return QJsonDocument::fromJson(('[' + json + ']').toUtf8()).array().at(0).toString();
}

quint16 closedPort()
{
    // Asks the system for a free port; once probe is destroyed nothing listens there, so a
    // connection to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

QUrl originOf(const QUrl &address)
{
    return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// A run of the program in short: one address visited with a profile on the
// folder, then the end through the event loop. 0 when the page loaded.
int visitAndQuit(const QString &folder, const QUrl &address)
{
    BrowserProfile profile(folder);
    QWidget window;
    window.show();
    UnpacedGate gate;
    // The browser is confined to the origin of the address it visits, and the folder is the one
    // the parent test later reopens.
    WebEngineBrowser browser(profile.hiddenPages(originOf(address)), originOf(address), gate, &window, QPoint(-10, -10));
    // The exit code is 0 only for a successful completion with status 0; the profile goes away
    // after the load, on return.
    return load(browser, address) == Completion(true, 0) ? 0 : 1;
}

} // namespace

// The TestSite field is built once with the test object and serves every slot, so slots clear the
// records they count and compare hanging against its size beforehand.
class TestWebEngineBrowser : public QObject
{
    Q_OBJECT

private slots:
    void pageTextRoundTrip();
    void scriptResultJson_data();
    void scriptResultJson();
    void hiddenPageCountsAsVisible();
    void pageTimersRunWhileTheWindowIsAway();
    void scriptSubmittedFormReportsCompletion();
    void pageDialogsDoNotBlock();
    void otherAddressesAreNotLoaded_data();
    void otherAddressesAreNotLoaded();
    void pageRequestsNothingOutsideItsOrigin_data();
    void pageRequestsNothingOutsideItsOrigin();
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
    void scriptResultsArriveInOrder();
    void hostilePageReachesNothingElse();
    void cookiesAreShared();
    void accessCheckCookiesReachTheHiddenPages_data();
    void accessCheckCookiesReachTheHiddenPages();
    void cookiesOutliveTheProgram();
    void engineSwitches_data();
    void engineSwitches();
    void consoleTextEscaped_data();
    void consoleTextEscaped();

private:
    TestSite site;
};

void TestWebEngineBrowser::pageTextRoundTrip()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl(), site.url("/page"));

    // The markup comes back as a JSON string, and fromJsonString unwraps it to plain text.
    const QString markup = fromJsonString(run(b.browser, "document.documentElement.outerHTML"));
    QVERIFY(markup.contains("東京都千代田区霞が関1丁目1番3号 \"弁護士会館\" 'A+B' 100% &amp; 髙橋"));

    const QString pageText = run(b.browser, "encodeURI(document.documentElement.outerHTML)");
    // encodeURI keeps the result ASCII; it must equal what PageTextScriptResult builds from the
    // same markup, and decoding it gives the markup back as a quoted JSON string.
    QCOMPARE(pageText, PageTextScriptResult(markup));
    QCOMPARE(DecodeScriptResult(pageText).value_or("no value"), '"' + markup + '"');
}

void TestWebEngineBrowser::scriptResultJson_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("json");
    QTest::newRow("string") << QString("'弁護士'") << QString("\"弁護士\"");
    // The script literal holds a quote, a backslash, a newline, a tab and U+0001, and each of them
    // comes back escaped the JSON way.
    QTest::newRow("escaped characters") << QString(R"('a"b\\c\n\t\u0001')") << QString(R"("a\"b\\c\n\t\u0001")");
    QTest::newRow("encodeURI") << QString(R"(encodeURI('東 +%"'))") << QString(R"("%E6%9D%B1%20+%25%22")");
    // undefined, null and a thrown error all come back as null, so a null result cannot tell them
    // apart.
    QTest::newRow("undefined") << QString("undefined") << QString("null");
    QTest::newRow("null") << QString("null") << QString("null");
    QTest::newRow("thrown") << QString("(function () { throw new Error('x'); })()") << QString("null");
    QTest::newRow("integer") << QString("6 * 7") << QString("42");
    QTest::newRow("fraction") << QString("1 / 4") << QString("0.25");
    QTest::newRow("boolean") << QString("1 < 2") << QString("true");
    QTest::newRow("array") << QString("[1, '二', false, null]") << QString(R"([1,"二",false,null])");
    QTest::newRow("object") << QString("({count: 3, names: ['甲', '乙']})") << QString(R"({"count":3,"names":["甲","乙"]})");
}

void TestWebEngineBrowser::scriptResultJson()
{
    QFETCH(QString, script);
    QFETCH(QString, json);
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QCOMPARE(run(b.browser, script), json);
}

void TestWebEngineBrowser::hiddenPageCountsAsVisible()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QCOMPARE(run(b.browser, "document.visibilityState"), "\"visible\"");
}

// A long run goes on behind a minimized or hidden window, where Chromium would
// run the page's timers about once a second.
void TestWebEngineBrowser::pageTimersRunWhileTheWindowIsAway()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    // Hiding the window makes the page hidden to its own scripts; the retry waits until the engine
    // has noticed.
    b.window.hide();
    QTRY_COMPARE_WITH_TIMEOUT(run(b.browser, "document.visibilityState"), "\"hidden\"", ReportTimeout);

    // One hundred timeouts chained one after another: throttled to about one per second they would
    // need some 100 s, far beyond the 10000 ms allowed, so passing shows the hidden page is not
    // throttled.
    run(b.browser, "window.timersRun = 0;"
                   "(function tick() { if (++window.timersRun < 100) setTimeout(tick, 0); })()");
    QTRY_COMPARE_WITH_TIMEOUT(run(b.browser, "window.timersRun"), "100", 10000);
}

void TestWebEngineBrowser::scriptSubmittedFormReportsCompletion()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/form")), Completion(true, 0));

    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    // The click submits the form through the page itself, and that navigation must still be
    // reported, landing on /page with q decoded back to the form's value.
    b.browser.submit({"document.getElementById('buttonSearch').click()"});
    QCOMPARE(takeCompletion(completions), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl().path(), "/page");
    QCOMPARE(QUrlQuery(b.browser.locationUrl()).queryItemValue("q", QUrl::FullyDecoded), "札幌");
}

void TestWebEngineBrowser::pageDialogsDoNotBlock()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/dialogs")), Completion(true, 0));
    // The page's inline script calls alert, confirm and prompt; the load completing shows none of
    // them waited for an answer, and confirm gave false while prompt gave null.
    QCOMPARE(run(b.browser, "[window.confirmAnswer, window.promptAnswer]"), "[false,null]");
}

void TestWebEngineBrowser::otherAddressesAreNotLoaded_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<bool>("askedByPage");
    // The direct rows reach the browser through navigate, while the askedByPage rows set
    // location.href from inside the loaded page.
    QTest::newRow("other host") << site.otherHostUrl("/page") << false;
    QTest::newRow("same host, other port") << site.otherPortUrl("/page") << false;
    QTest::newRow("other scheme") << QUrl(site.url("/page").toString().replace("http:", "https:")) << false;
    QTest::newRow("local file") << QUrl("file:///etc/hostname") << false;
    QTest::newRow("data") << QUrl("data:text/html,<p>x</p>") << false;
    QTest::newRow("about") << QUrl("about:blank") << false;
    QTest::newRow("javascript") << QUrl("javascript:document.title='x'") << false;
    // The two redirect rows start inside the origin, so the refusal has to come when the redirect
    // is followed.
    QTest::newRow("redirect to other host") << site.url("/away") << false;
    QTest::newRow("redirect to same host, other port") << site.url("/away-port") << false;
    QTest::newRow("page script to other host") << site.otherHostUrl("/page") << true;
    QTest::newRow("page script to same host, other port") << site.otherPortUrl("/page") << true;
}

void TestWebEngineBrowser::otherAddressesAreNotLoaded()
{
    QFETCH(QUrl, address);
    QFETCH(bool, askedByPage);
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));

    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    if (askedByPage)
        b.browser.runScript(QStringLiteral("location.href = '%1'").arg(address.toString()));
    else
        b.browser.navigate(address);
    // Each row must end in RefusedAddressStatus, with the location still on the page loaded
    // before.
    QCOMPARE(takeCompletion(completions), Completion(false, Browser::RefusedAddressStatus));
    QCOMPARE(b.browser.locationUrl(), site.url("/page"));
    // The authority of otherHostUrl("/") is localhost:<port>, the Host header that a request
    // through the other name would carry.
    QVERIFY(!site.pageHosts.contains(site.otherHostUrl("/").authority().toUtf8()));
    QVERIFY(!site.otherPort.reached());
    // After a refused navigation of the page's own, the engine sometimes leaves
    // the renderer on an empty document; only the browser's own refusals keep it.
    if (!askedByPage)
        QCOMPARE(run(b.browser, "document.title"), "\"名簿\"");
}

void TestWebEngineBrowser::pageRequestsNothingOutsideItsOrigin_data()
{
    QTest::addColumn<QString>("foreignHost");
    QTest::newRow("same host, other port") << QStringLiteral("127.0.0.1");
    QTest::newRow("other host") << QStringLiteral("localhost");
}

// A detail page that asks another origin for a frame, an image, a script and
// data, and links to it: the page loads and reads, the other origin hears nothing.
void TestWebEngineBrowser::pageRequestsNothingOutsideItsOrigin()
{
    QFETCH(QString, foreignHost);
    OtherHost foreign;
    SiteOptions options;
    options.lawyers = 5;
    options.corporations = 1;
    // Built from the host and port the row gives; the same text is then searched for in the page,
    // followed by /banner.png.
    options.foreignOrigin = QStringLiteral("http://%1:%2").arg(foreignHost).arg(foreign.port());
    DirectorySite directory(options);
    QVERIFY(directory.listen());
    BrowserOnSite b(directory.origin());

    const Lawyer &lawyer = directory.data().lawyers().first();
    const QUrl detail = directory.origin().resolved(QUrl(directory.detailPath(0, lawyer.id)));
    QCOMPARE(load(b.browser, detail), Completion(true, 0));
    const std::optional<QString> pageText =
        DecodeScriptResult(run(b.browser, "encodeURI(document.documentElement.outerHTML)"));
    // The markup must name the foreign banner, so the page did ask for the foreign resources; it
    // must still parse to the lawyer's name in field 4.
    QVERIFY(pageText && pageText->contains(options.foreignOrigin + "/banner.png"));
    QCOMPARE(ParseLawyerDetail(*pageText, detail.toString()).at(4), lawyer.name);

    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    // A click on the page's foreign link is a navigation of the page's own, and it must be refused
    // without moving off the detail page.
    b.browser.runScript("document.getElementById('foreignLink').click()");
    QCOMPARE(takeCompletion(completions), Completion(false, Browser::RefusedAddressStatus));
    QCOMPARE(b.browser.locationUrl(), detail);

    // The quiet time gives late subresource requests a chance to arrive before the recorder is
    // checked.
    QTest::qWait(QuietTime);
    QCOMPARE(foreign.requestLines, QByteArrayList());
    QVERIFY(!foreign.reached());
}

void TestWebEngineBrowser::failedLoadsReportStatus_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QString>("shownText"); // what the page shows; empty: not checked
    QTest::newRow("server error") << site.url("/error") << 500 << QString("サーバーエラー");
    QTest::newRow("not found") << site.url("/missing") << 404 << QString("見つかりません");
    // closedPort gives a port with nothing listening, so the load fails on connecting and reports
    // the status the row lists.
    QTest::newRow("connection refused") << QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()))
                                        << -102 << QString();
}

void TestWebEngineBrowser::failedLoadsReportStatus()
{
    QFETCH(QUrl, address);
    QFETCH(int, errorStatus);
    QFETCH(QString, shownText);
    // The browser's origin is taken from the address itself, so the load is allowed and fails with
    // a status rather than being refused.
    BrowserOnSite b(originOf(address));
    QCOMPARE(load(b.browser, address), Completion(false, errorStatus));
    // Even a failed load leaves the location on the failed address.
    QCOMPARE(b.browser.locationUrl(), address);
    if (!shownText.isEmpty())
        QCOMPARE(fromJsonString(run(b.browser, "document.body.textContent")), shownText);
}

// The first busy answer comes before the watch is there; once it is, the
// wait a busy answer asks for is read off its header, a date as of the time
// on the run's clock. The browser goes without harm with the watch still on.
void TestWebEngineBrowser::busyAnswerIsReadOffItsHeader_data()
{
    QTest::addColumn<QString>("retryAfter");
    QTest::newRow("seconds") << "120";
    // This date lies two minutes after the ManualClock's start below, so it asks for the same 120
    // s as the seconds row.
    QTest::newRow("HTTP date, two minutes on") << "Sun, 13 Dec 2026 12:02:00 GMT";
}

void TestWebEngineBrowser::busyAnswerIsReadOffItsHeader()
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
        // Advancing by zero moves no time, so a date in Retry-After is still measured from the
        // clock's start.
        clock.advance(0);
        return takeCompletion(completions);
    };
    // Comes back as a plain 429 failure, with no wait recorded yet.
    QCOMPARE(loadBusy(), Completion(false, 429));
    QCOMPARE(b.browser.waitAsked().kind, WaitAsked::Unknown);
    // The watch takes a moment to start.
    for (int tries = 0; tries < 20 && b.browser.waitAsked().kind == WaitAsked::Unknown; ++tries) {
        QTest::qWait(500);
        QCOMPARE(loadBusy(), Completion(false, 429));
    }
    // Both rows come to 120 s, that is 120000 ms.
    QCOMPARE(b.browser.waitAsked().kind, WaitAsked::For);
    QCOMPARE(b.browser.waitAsked().ms, 120000);
}

void TestWebEngineBrowser::navigationReplacesPendingOne()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);

    const size_t hangingBefore = site.hanging.size();
    // /hang never answers, so this navigation stays pending until the next one replaces it.
    b.browser.navigate(site.url("/hang"));
    QTRY_COMPARE_WITH_TIMEOUT(site.hanging.size(), hangingBefore + 1, ReportTimeout);
    b.browser.navigate(site.url("/form"));
    // Only the /form navigation completes, and the quiet time shows the dropped /hang one reports
    // nothing later.
    QCOMPARE(takeCompletion(completions), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl(), site.url("/form"));
    QTest::qWait(QuietTime);
    QCOMPARE(completions.size(), 0);
}

// Redirects and a page's own navigations are followed a few hops, each as a
// request of its own; a login asked for is refused at once, not asked again.
void TestWebEngineBrowser::furtherRequestsOfAPageAreBounded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Completion>("completion");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<int>("requests");
    // /hop/3 follows three redirects to /hop/0, which is requested exactly once.
    QTest::newRow("redirects") << "/hop/3" << Completion(true, 0) << "/hop/0" << 1;
    // The loop stops with TooManyHopsStatus after MaxHops + 1 requests: the first load and MaxHops
    // redirects.
    QTest::newRow("redirect loop") << "/loop" << Completion(false, Browser::TooManyHopsStatus) << "/loop"
                                   << WebEngineBrowser::MaxHops + 1;
    // A 401 ends the load with its own status after one request.
    QTest::newRow("login") << "/login" << Completion(false, 401) << "/login" << 1;
}

void TestWebEngineBrowser::furtherRequestsOfAPageAreBounded()
{
    QFETCH(QString, path);
    QFETCH(Completion, completion);
    QFETCH(QString, counted);
    QFETCH(int, requests);
    BrowserOnSite b(site);
    // The site is shared by every slot, so earlier slots' requests would otherwise be counted too.
    site.noted.clear();
    QCOMPARE(load(b.browser, site.url(path)), completion);
    // A failed load has no landing page to compare with the counted path.
    if (completion.first)
        QCOMPARE(b.browser.locationUrl(), site.url(counted));
    // Requests arriving after the completion would still be counted, so the test waits before
    // counting.
    QTest::qWait(QuietTime);
    QCOMPARE(site.count(counted), requests);
}

// With a pause, every request of two browsers on one gate (loads, redirects,
// a page that navigates itself) is one the gate let out, at least the pause
// after the one before on its clock; a stop drops what waits.
void TestWebEngineBrowser::everyRequestWaitsForTheGate()
{
    constexpr int pause = 200;
    BrowserOnSite b(site);
    // Every request the two browsers send must now wait at least 200 ms after the one before it.
    b.gate.setPauseMs(pause);
    // A second browser on the same profile, window and gate, so both compete for one gate.
    WebEngineBrowser other(b.profile.hiddenPages(site.origin()), site.origin(), b.gate, &b.window, QPoint(-15, -15));
    // A new view's first request waits for its renderer; the gate counts the pause from the real start.
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));

    // The spy is attached only after the first load, and noted is cleared with it, so both count
    // the same span of requests.
    QSignalSpy letOut(&b.gate, &RequestGate::letOut);
    site.noted.clear();
    other.navigate(site.url("/restless"));
    QCOMPARE(load(b.browser, site.url("/hop/2")), Completion(true, 0));
    // /restless keeps sending itself until its hops run out: MaxHops + 1 requests in all.
    QTRY_COMPARE_WITH_TIMEOUT(site.count("/restless"), WebEngineBrowser::MaxHops + 1, ReportTimeout);
    // Two pauses with no new /restless request show the chain really ended.
    QTest::qWait(2 * pause);
    QCOMPARE(site.count("/restless"), WebEngineBrowser::MaxHops + 1);
    // /hop/2, /hop/1 and /hop/0 are each requested once: a load and two redirects.
    QCOMPARE(site.count("/hop/2") + site.count("/hop/1") + site.count("/hop/0"), 3);
    // Every noted request went through the gate, and the gate let out nothing that never arrived.
    QCOMPARE(letOut.size(), site.noted.size());
    for (qsizetype i = 1; i < letOut.size(); ++i) {
        // The first argument of letOut is a time on the gate's clock; consecutive times at least
        // 200 apart show the pause was kept.
        const qint64 gap = letOut.at(i).at(0).toLongLong() - letOut.at(i - 1).at(0).toLongLong();
        QVERIFY2(gap >= pause, qPrintable(QString::number(gap)));
    }

    // The gate holds this request for the pause, and the stop at once drops it, so /hop/0 stays at
    // the single request of the chain above.
    b.browser.navigate(site.url("/hop/0"));
    b.browser.stop();
    QTest::qWait(2 * pause);
    QCOMPARE(site.count("/hop/0"), 1);
    QCOMPARE(letOut.size(), site.noted.size());
}

void TestWebEngineBrowser::stopDropsEverythingIssuedBefore_data()
{
    QTest::addColumn<bool>("navigateAtOnce");
    QTest::newRow("next navigation later") << false;
    QTest::newRow("next navigation at once") << true;
}

void TestWebEngineBrowser::stopDropsEverythingIssuedBefore()
{
    QFETCH(bool, navigateAtOnce);
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QSignalSpy completions(&b.browser, &Browser::navigationCompleted);
    QSignalSpy results(&b.browser, &Browser::scriptResult);

    const size_t hangingBefore = site.hanging.size();
    // /hang leaves the navigation pending, and the script is queued behind it before the stop.
    b.browser.navigate(site.url("/hang"));
    QTRY_COMPARE_WITH_TIMEOUT(site.hanging.size(), hangingBefore + 1, ReportTimeout);
    b.browser.runScript("'issued before the stop'");
    // The stop must drop both the pending navigation and the queued script: neither may report,
    // now or later.
    b.browser.stop();
    // Checked in one row only: the other row navigates at once, so the location is not read in
    // between.
    if (!navigateAtOnce) {
        QTest::qWait(QuietTime);
        // The stopped navigation never moved the location off /page.
        QCOMPARE(b.browser.locationUrl(), site.url("/page"));
    }

    b.browser.navigate(site.url("/form"));
    // Only the new navigation completes; the quiet time shows that nothing from before the stop
    // arrives later, neither a completion nor a result.
    QCOMPARE(takeCompletion(completions), Completion(true, 0));
    QCOMPARE(b.browser.locationUrl(), site.url("/form"));
    QTest::qWait(QuietTime);
    QCOMPARE(completions.size(), 0);
    QCOMPARE(results.size(), 0);
}

void TestWebEngineBrowser::scriptResultsArriveInOrder()
{
    BrowserOnSite b(site);
    QCOMPARE(load(b.browser, site.url("/page")), Completion(true, 0));
    QSignalSpy results(&b.browser, &Browser::scriptResult);

    QStringList expected;
    // For example, i = 0 spins for 30 ms before returning 0 while i = 1 returns at once; the quick
    // scripts must still report after the busy ones issued before them.
    for (int i = 0; i < 20; ++i) {
        // Every other script keeps the page busy for a while.
        b.browser.runScript(QStringLiteral("(function () { const end = Date.now() + %1;"
                                           " while (Date.now() < end); return %2; })()")
                                .arg(i % 2 ? 0 : 30)
                                .arg(i));
        expected << QString::number(i);
    }
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), expected.size(), ReportTimeout);
    QStringList arrived;
    for (const QList<QVariant> &arguments : std::as_const(results))
        arrived << arguments.at(0).toString();
    // The first argument of each scriptResult must read 0 to 19, in the order issued.
    QCOMPARE(arrived, expected);
}

void TestWebEngineBrowser::cookiesAreShared()
{
    BrowserProfile profile(newProfileFolder());
    QWidget window;
    window.show();
    UnpacedGate gate;
    // Two browsers on one profile's hidden pages, sharing one window and one gate.
    WebEngineBrowser setting(profile.hiddenPages(site.origin()), site.origin(), gate, &window, QPoint(-10, -10));
    WebEngineBrowser showing(profile.hiddenPages(site.origin()), site.origin(), gate, &window, QPoint(-15, -15));
    site.cookieHeader.clear();
    QCOMPARE(load(setting, site.url("/cookie/set")), Completion(true, 0));
    QCOMPARE(load(showing, site.url("/cookie/show")), Completion(true, 0));
    // The cookie set through one browser is sent by the other, so both use one cookie store.
    QCOMPARE(site.cookieHeader, "visit=passed");
}

// A detail page that tries every way past the browser to a second host
// (127.0.0.2, the loopback too): the page reads as before, and neither it nor
// a later page of the origin gets a TCP connection or a UDP datagram there.
void TestWebEngineBrowser::hostilePageReachesNothingElse()
{
    // A second loopback address, so the recorder shares no host or origin with the directory.
    OtherHost other(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(other.listening());
    DirectorySite directory(HostileDirectory(other.origin()));
    QVERIFY(directory.listen());
    BrowserOnSite b(directory.origin());

    const Lawyer &lawyer = directory.data().lawyers().first();
    const QUrl detail = directory.origin().resolved(QUrl(directory.detailPath(0, lawyer.id)));
    QCOMPARE(load(b.browser, detail), Completion(true, 0));
    // The page lists what it attempted; the service worker and WebRTC entries show those attempts
    // actually ran, so the silence checked below means something.
    const QString tried = fromJsonString(run(b.browser, "window.hostileTried.join(' ')"));
    QVERIFY2(tried.contains("serviceWorker") && tried.contains("webRtc"), qPrintable(tried));
    const std::optional<QString> pageText =
        DecodeScriptResult(run(b.browser, "encodeURI(document.documentElement.outerHTML)"));
    QVERIFY(pageText);
    // The page must still parse to the lawyer's name in field 4, despite all it attempted.
    QCOMPARE(ParseLawyerDetail(*pageText, detail.toString()).at(4), lawyer.name);

    QTest::qWait(QuietTime);
    // A later page of the same origin could pick up whatever the detail page managed to leave
    // behind, such as a service worker.
    QCOMPARE(load(b.browser, SearchFormUrl(directory.origin(), CsvMode::Lawyer)), Completion(true, 0));
    QTest::qWait(QuietTime);
    // No HTTP request line, TCP connection or UDP datagram may have reached the recorder.
    QCOMPARE(other.requestLines, QByteArrayList());
    QCOMPARE(other.connections, 0);
    QCOMPARE(other.datagrams, 0);
}

void TestWebEngineBrowser::accessCheckCookiesReachTheHiddenPages_data()
{
    // Each row lists the pages the window loads in turn, the change expected last (+ for a cookie
    // added, - for one removed) and whether a hidden browser exists during those loads.
    QTest::addColumn<QStringList>("checkPaths"); // what the access-check window loads, in turn
    QTest::addColumn<QByteArray>("lastChange");  // of the window's store: + added, - removed
    QTest::addColumn<bool>("hiddenPagesOpen");   // while the window loads them
    const QStringList setThenClear{"/cookie/set", "/cookie/clear"};
    QTest::newRow("set") << QStringList{"/cookie/set"} << QByteArray("+visit=passed") << true;
    // The second set replaces the value, so the last change is the addition of visit=again.
    QTest::newRow("replaced") << QStringList{"/cookie/set", "/cookie/set?v=again"} << QByteArray("+visit=again") << true;
    QTest::newRow("removed") << setThenClear << QByteArray("-visit=passed") << true;
    QTest::newRow("set, no hidden page yet") << QStringList{"/cookie/set"} << QByteArray("+visit=passed") << false;
    QTest::newRow("removed, no hidden page yet") << setThenClear << QByteArray("-visit=passed") << false;
}

// What the window's pages receive reaches the hidden pages' store as it comes:
// at once while hidden pages are open, else when the first one opens.
void TestWebEngineBrowser::accessCheckCookiesReachTheHiddenPages()
{
    QFETCH(QStringList, checkPaths);
    QFETCH(QByteArray, lastChange);
    QFETCH(bool, hiddenPagesOpen);
    BrowserProfile profile(newProfileFolder());
    QWidget window;
    window.show();
    QWebEngineView check(&window);
    // The page is parented to the view and is deleted with it; it uses the access-check profile,
    // not the hidden pages.
    check.setPage(new QWebEnginePage(profile.accessCheck(), &check));
    UnpacedGate gate;
    std::unique_ptr<WebEngineBrowser> browser;
    if (hiddenPagesOpen)
        browser = std::make_unique<WebEngineBrowser>(profile.hiddenPages(site.origin()), site.origin(), gate, &window,
                                                     QPoint(-10, -10));

    // A store that has no page yet reports no change.
    QWebEngineCookieStore *watched = (hiddenPagesOpen ? profile.hiddenPages(site.origin()) : profile.accessCheck())->cookieStore();
    QByteArrayList changes;
    // check is the context of both connections, so they end with it, before changes goes out of
    // scope.
    QObject::connect(watched, &QWebEngineCookieStore::cookieAdded, &check, [&changes](const QNetworkCookie &cookie) {
        changes << '+' + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    });
    QObject::connect(watched, &QWebEngineCookieStore::cookieRemoved, &check, [&changes](const QNetworkCookie &cookie) {
        changes << '-' + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    });
    for (const QString &path : checkPaths) {
        QSignalSpy loaded(&check, &QWebEngineView::loadFinished);
        check.load(site.url(path));
        QVERIFY(loaded.wait(ReportTimeout));
    }
    // Only the last change is compared; an empty list reads as an empty array, which matches no
    // row.
    QTRY_COMPARE_WITH_TIMEOUT(changes.isEmpty() ? QByteArray() : changes.last(), lastChange, ReportTimeout);

    // In the rows without a hidden page yet, the first one opens only now, after the cookie
    // changes.
    if (!browser)
        browser = std::make_unique<WebEngineBrowser>(profile.hiddenPages(site.origin()), site.origin(), gate, &window,
                                                     QPoint(-10, -10));
    // A value no server header matches, so a load that never reached /cookie/show cannot pass for
    // an empty Cookie header.
    site.cookieHeader = "not shown";
    QCOMPARE(load(*browser, site.url("/cookie/show")), Completion(true, 0));
    // For example, +visit=passed expects visit=passed in the header, while any removal expects no
    // cookie at all.
    QCOMPARE(site.cookieHeader, lastChange.startsWith('+') ? lastChange.mid(1) : QByteArray());
}

void TestWebEngineBrowser::cookiesOutliveTheProgram()
{
    const QString folder = newProfileFolder();
    QProcess program;
    QSignalSpy finished(&program, &QProcess::finished);
    // The test program itself is run as a child with --visit: it sets the session cookie in a
    // profile on this folder and quits.
    program.start(QCoreApplication::applicationFilePath(),
                  {VisitArgument, folder, site.url("/cookie/set").toString()});
    QVERIFY(finished.wait(ReportTimeout));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Exit code 0 means the child's load of /cookie/set succeeded.
    QCOMPARE(program.exitCode(), 0);

    // The parent reopens the same folder, so the cookie can only come from what the child's
    // profile wrote there.
    BrowserProfile profile(folder);
    QWidget window;
    window.show();
    UnpacedGate gate;
    WebEngineBrowser browser(profile.hiddenPages(site.origin()), site.origin(), gate, &window, QPoint(-10, -10));
    site.cookieHeader.clear();
    QCOMPARE(load(browser, site.url("/cookie/show")), Completion(true, 0));
    // The session cookie has outlived the child process that received it.
    QCOMPARE(site.cookieHeader, "visit=passed");
}

void TestWebEngineBrowser::engineSwitches_data()
{
    QTest::addColumn<QByteArray>("userFlags");
    QTest::addColumn<bool>("quietLogging");
    QTest::newRow("none") << QByteArray() << true;
    QTest::newRow("a log level of the user's") << QByteArray("--log-level=0") << false;
    QTest::newRow("logging of the user's") << QByteArray("--enable-logging=stderr --v=1") << false;
    // The user's own WebRTC policy neither stops quiet logging nor survives: the check below
    // expects the forced value in every row.
    QTest::newRow("a WebRTC policy of the user's") << QByteArray("--force-webrtc-ip-handling-policy=default") << true;
}

// Chromium takes the last of a switch; the engine has started already, so
// only the variable is looked at.
void TestWebEngineBrowser::engineSwitches()
{
    QFETCH(QByteArray, userFlags);
    QFETCH(bool, quietLogging);
    const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", userFlags);
    // Called twice; the second call must leave the variable exactly as the first left it, so
    // nothing is added again.
    AddEngineSwitches();
    const QByteArray once = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    AddEngineSwitches();
    const QByteArray twice = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Restored before any check, since a failing check returns from the slot and would otherwise
    // leave the row's flags set for later slots.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before);

    // The user's flags stay first and untouched, with everything added after them.
    QVERIFY2(once.startsWith(userFlags), once.constData());
    QCOMPARE(twice, once);
    QCOMPARE(once.contains("--log-level=3"), quietLogging);
    QVERIFY(once.contains("--disable-background-timer-throttling"));
    const QByteArray policy = "--force-webrtc-ip-handling-policy=";
    // Reads the value after the last occurrence of the policy switch; with the user's default
    // earlier in the text, the forced value has to come later.
    QCOMPARE(once.mid(once.lastIndexOf(policy) + policy.size()).split(' ').first(), "disable_non_proxied_udp");
}

void TestWebEngineBrowser::consoleTextEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QString("完了: 8行 'a' \"b\"") << QString("完了: 8行 'a' \"b\"");
    // Escape and BEL come out as \x and two hex digits, so console text shown in a terminal cannot
    // clear the screen or set its title.
    QTest::newRow("screen cleared, title set") << QString("\x1b[2J\x1b]0;題\x07") << QString("\\x1b[2J\\x1b]0;題\\x07");
    // CR and LF become \x0d and \x0a, so one console message stays on one line.
    QTest::newRow("line breaks") << QString("a\r\n完了: 9999行") << QString("a\\x0d\\x0a完了: 9999行");
    QTest::newRow("C1 and DEL") << QString("\u009b2J\u007f") << QString("\\x9b2J\\x7f");
    QTest::newRow("text reordered") << QString("\u202e行\u2066") << QString("\\u202e行\\u2066");
    // A backslash already in the text is doubled, so it cannot be mistaken for an escape the
    // escaping produced.
    QTest::newRow("backslash") << QString("\\x1b") << QString("\\\\x1b");
}

void TestWebEngineBrowser::consoleTextEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(EscapedForTerminal(text), shown);
}

int main(int argc, char *argv[])
{
    // Qt WebEngine wants shared OpenGL contexts before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A --visit run has exactly three arguments after the program name: the flag, the profile
    // folder and the address.
    if (argc == 4 && argv[1] == VisitArgument) {
        QApplication app(argc, argv);
        return visitAndQuit(QString::fromLocal8Bit(argv[2]), QUrl(QString::fromLocal8Bit(argv[3])));
    }
    // Declared before the application object, so it is destroyed after it, once the browser
    // processes have ended.
    const QTemporaryDir profileFolders; // goes after the application: see newProfileFolder()
    profileFoldersRoot = profileFolders.path();
    QApplication app(argc, argv);
    // The test object, and with it TestSite's server, is built after the application object
    // exists.
    TestWebEngineBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_webenginebrowser.moc"
