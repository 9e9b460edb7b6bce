#pragma once

// What the hidden-browser tests share: a small site of their own, profiles in
// folders of their own, a browser on them, and the way to wait for its reports.
#include "driving/requestgate.h"
#include "webengine/browserprofile.h"
#include "webengine/webenginebrowser.h"
#include "otherhost.h"

#include <QApplication>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <climits>
#include <memory>
#include <utility>
#include <vector>

constexpr int ReportTimeout = 30000; // ms; the first load also starts the browser processes
constexpr int QuietTime = 1500;      // ms to watch for reports that must not come
constexpr int NoReport = INT_MIN;

using Completion = std::pair<bool, int>; // success, errorStatus

// The pages the tests need, on 127.0.0.1.
class TestSite
{
public:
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
        server.route("/loop", [this] {
            note(QStringLiteral("/loop"));
            QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
            response.setHeader("Location", "/loop");
            return response;
        });
        // A page that sends itself again as soon as it is shown.
        server.route("/restless", [this, html] {
            note(QStringLiteral("/restless"));
            return QHttpServerResponse(html, "<html><body><script>location.replace('/restless')</script></body></html>");
        });
        server.route("/login", [this, html] {
            note(QStringLiteral("/login"));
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
            response.setHeader("Retry-After", after.isEmpty() ? QByteArray("120") : after.toUtf8());
            return response;
        });
        server.route("/hang", [this](QHttpServerResponder &&responder) {
            hanging.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        });
        // visit=passed, or the value of v; a session cookie.
        server.route("/cookie/set", [html](const QHttpServerRequest &request) {
            const QString value = request.query().queryItemValue("v");
            QHttpServerResponse response(html, "<html><body>set</body></html>");
            response.setHeader("Set-Cookie", "visit=" + (value.isEmpty() ? QByteArray("passed") : value.toUtf8()) + "; Path=/");
            return response;
        });
        server.route("/cookie/clear", [html] {
            QHttpServerResponse response(html, "<html><body>cleared</body></html>");
            response.setHeader("Set-Cookie", "visit=; Path=/; Max-Age=0");
            return response;
        });
        server.route("/cookie/show", [this, html](const QHttpServerRequest &request) {
            cookieHeader = request.value("Cookie");
            return QHttpServerResponse(html, "<html><body>shown</body></html>");
        });
        port = server.listen(QHostAddress::LocalHost);
    }

    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); }
    QUrl url(const QString &path) const { return QUrl(origin().toString() + path); }
    // The same server under another host name.
    QUrl otherHostUrl(const QString &path) const
    {
        return QUrl(QStringLiteral("http://localhost:%1%2").arg(port).arg(path));
    }
    // The same host, another port: the recorder.
    QUrl otherPortUrl(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(otherPort.port()).arg(path));
    }

    // The paths of the gated routes as they were asked for.
    QStringList noted;
    int count(const QString &path) const { return int(noted.count(path)); }

    std::vector<std::unique_ptr<QHttpServerResponder>> hanging; // requests never answered
    QByteArray cookieHeader;                                     // of the last /cookie/show
    QByteArrayList pageHosts;                                    // Host of every /page request
    OtherHost otherPort; // on 127.0.0.1

private:
    void note(const QString &path) { noted.append(path); }

    QHttpServer server;
    quint16 port = 0;
};

// The profile folders of the tests, each test's a new one. Chromium still writes
// to a folder after its profile is gone, so they are removed only after the
// application object, when the browser processes have ended.
inline QString profileFoldersRoot;

inline QString newProfileFolder()
{
    static int count = 0;
    return QDir(profileFoldersRoot).filePath(QString::number(++count));
}

// A gate without a pause, where the pause is not what a test is about.
struct UnpacedGate : RequestGate
{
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
    explicit BrowserOnSite(const QUrl &origin, RunClock &clock = RunClock::system())
        : profile(newProfileFolder())
        , gate(clock)
        , browser(profile.hiddenPages(origin), origin, gate, &window, QPoint(-10, -10))
    {
        window.show();
    }
    BrowserProfile profile;
    QWidget window;
    UnpacedGate gate;
    WebEngineBrowser browser;
};

inline Completion takeCompletion(QSignalSpy &completions)
{
    if (completions.isEmpty() && !completions.wait(ReportTimeout))
        return {false, NoReport};
    const QList<QVariant> arguments = completions.takeFirst();
    return {arguments.at(0).toBool(), arguments.at(1).toInt()};
}

inline Completion load(Browser &browser, const QUrl &url)
{
    QSignalSpy completions(&browser, &Browser::navigationCompleted);
    browser.navigate(url);
    return takeCompletion(completions);
}

// The script's JSON result, or a null string when none came.
inline QString run(Browser &browser, const QString &script)
{
    QSignalSpy results(&browser, &Browser::scriptResult);
    browser.runScript(script);
    if (!results.wait(ReportTimeout))
        return QString();
    return results.takeFirst().at(0).toString();
}

inline QString fromJsonString(const QString &json)
{
    return QJsonDocument::fromJson(('[' + json + ']').toUtf8()).array().at(0).toString();
}

inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

inline QUrl originOf(const QUrl &address)
{
    return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Qt WebEngine wants shared OpenGL contexts before the application object
// exists; the profile folders go after it: see newProfileFolder().
template <class Tests>
int RunBrowserTests(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QTemporaryDir profileFolders;
    profileFoldersRoot = profileFolders.path();
    QApplication app(argc, argv);
    Tests test;
    return QTest::qExec(&test, argc, argv);
}
