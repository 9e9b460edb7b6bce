#pragma once

#include "sitedata.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <optional>

class QTcpSocket;
struct HttpRequest;
struct HttpResponse;

struct SiteOptions
{
    quint16 port = 0;               // 0: any free port
    quint32 seed = 1;
    int lawyers = 4000;
    int corporations = 600;
    int perPage = 20;
    int delayMs = 0;                // every answer waits this long, on a timer
    int challengeFirst = 0;         // the first N search-form requests get the challenge page
    bool challengeUntilCookie = false; // search forms get the challenge page until the cookie passed=1 comes
    int challengeAfter = 0;         // > 0: so do all after the first N search forms
    QString failingDetail;          // id whose detail page answers HTTP 500
    QString hangingDetail;          // id whose detail page never answers
    QString droppedDetail;          // id whose detail request gets its connection closed, unanswered
    int refuseDetailsFrom = 0;      // > 0: detail requests from the Nth on answer HTTP 503 ...
    int refusedDetails = 0;         // ... this many of them; then the pages come back
    int refuseAfter = -1;           // after N requests every connection is closed at once
    bool formWithoutField = false;  // search forms lack the field of class "input inputL"
    bool filledPages = false;       // detail pages carry the real directory's bulk of scripts and menus
    int failingResultPage = 0;      // result page number that fails ...
    int resultPageFailures = -1;    // ... this many times, -1 for ever ...
    QString resultPageFault = QStringLiteral("error"); // ... with HTTP 500 ("error"), a redirect to itself ("loop") or no answer ("hang")
    QString strayNextLink;          // the 次へ link of result page 2 leads there, another host say
    bool nextLeadsBack = false;     // the 次へ link of result page 2 leads back to page 1
    bool nextRepeatsPage = false;   // the 次へ link of result page 2 leads to page 2 again, its query changed
    QString notDetailPage;          // id whose detail page answers 200 with a maintenance page
    QString loginDetail;            // id whose detail page asks for a login (HTTP 401)
    QString foreignOrigin;          // detail pages also ask this origin for a frame, an image, a script and data, and link to it
    QString hostileOrigin;          // detail pages try to reach this origin past the browser (SitePages::hostileRequests)
    bool consoleNoise = false;      // detail pages write console messages full of terminal escape sequences
    QStringList detailRedirects;    // "FROM:TO": FROM's detail page redirects (HTTP 302) to TO's, as the list links it
    QStringList detailScriptMoves;  // "FROM:TO": FROM's detail page comes whole, then its script moves to TO's page
    int repeatedEntriesPage = 0;    // >= 2: result page N lists page N-1's entries, their addresses with from=listN added
    int listMovesAfter = 0;         // > 0: after N detail requests the arriving entries come into the results ...
    QStringList arrivingEntries;    // ... (absent until then)
    QStringList leavingEntries;     // ... and these go out of them (present until then)
    bool assetPages = false;        // pages link a stylesheet, a web font, a script, an icon, a prefetch and images under /assets/
    QStringList busyDetails;        // ids whose detail pages answer "busy" ...
    bool busyAllDetails = false;    // ... or every detail page does ...
    int busyStatus = 503;           // ... with HTTP 503 or 429 ...
    QString busyRetryAfter;         // ... and this Retry-After, as it is (seconds or an HTTP date); empty: none ...
    int busyTimes = 1;              // ... to the first N requests of each such page, -1 for ever
    QString chattyDetail;           // id whose detail page, once loaded, fetches data and reloads a frame many times
    SiteEdits edits;                // the directory as a later edition: entries gone, offices moved; names spelt with variants
};

// The imitation directory on 127.0.0.1. Everything runs on the caller's
// event loop, so a test can drive a browser against it in the same thread.
class DirectorySite : public QObject
{
    Q_OBJECT
public:
    explicit DirectorySite(const SiteOptions &options, QObject *parent = nullptr);
    ~DirectorySite() override;

    bool listen();
    quint16 port() const;
    QUrl origin() const; // http://127.0.0.1:PORT
    const SiteData &data() const { return siteData; }
    // Path and query of a detail page as the result list links it, "&" unescaped.
    QString detailPath(int mode, const QString &id) const;

    struct Request
    {
        QString method, path, query; // query raw, as the client sent it
        QByteArray cookie;
        qint64 receivedMs = 0;       // since the site started
    };
    // Every request taken in, refused ones apart.
    QList<Request> requests() const { return log; }

signals:
    void requestReceived(const QString &pathAndQuery);
    void requestServed(const QString &pathAndQuery);

private:
    struct Connection
    {
        QByteArray buffer;
        bool waiting = false; // an answer is pending (delayed, or never coming)
    };

    void accept();
    void read(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const HttpRequest &request);
    void answer(QTcpSocket *socket, const HttpRequest &request, const HttpResponse &response);
    bool refusing() const;

    // The pages, by path (siteroutes.cpp); no value: the page never comes.
    std::optional<HttpResponse> route(const HttpRequest &request);
    HttpResponse searchForm(int mode, const HttpRequest &request);
    std::optional<HttpResponse> resultList(int mode, const HttpRequest &request);
    std::optional<HttpResponse> detail(int mode, const QString &id);
    HttpResponse passChallenge(const HttpRequest &request) const;
    std::optional<HttpResponse> hostileRoute(const QString &path) const;
    std::optional<HttpResponse> assetRoute(const QString &path) const;
    std::optional<HttpResponse> busyAnswer(const QString &id);
    // The detail address of the entry that id's page leads on to, by "FROM:TO" pairs; empty if none.
    QString leadsOnTo(const QStringList &pairs, int mode, const QString &id) const;

    SiteOptions options;
    SiteData siteData;
    QTcpServer server;
    QHash<QTcpSocket *, Connection> connections;
    QList<Request> log;
    int formRequests = 0;
    QElapsedTimer clock;
    int resultPageFailuresServed = 0;
    int detailRequests = 0;
    QHash<QString, int> busyAnswered; // by entry id
};
