/*
 * Dispatches each request of the mock directory to a page by its path, and applies the scenario
 * options that make the site misbehave: challenges on the search forms, lists that change or fail,
 * and detail pages that are busy, refused, redirected, hanging, dropped or loaded with extra
 * scripts. Counters kept across requests (formRequests, detailRequests, resultPageFailuresServed,
 * busyAnswered) make an answer depend on how many requests came before it. A route returning
 * nullopt means the request gets no answer at all, while a response flagged unanswered stands for
 * a dropped connection.
 */
#include "directorysite.h"

#include "httpmessage.h"
#include "siteassets.h"
#include "sitepages.h"

#include <QDateTime>
#include <QLocale>

namespace {

// These two paths are also the only places passChallenge() sends a browser back to.
const QString lawyerForm = QStringLiteral("/general_search");
const QString corporationForm = QStringLiteral("/general_search/corporate_top");

// One query item as a form sends it: "+" for a space, percent escapes in UTF-8.
QString formDecoded(QByteArray text)
{
    // "+" becomes a space before percent decoding, so an encoded plus survives: "a+b%2Bc" reads "a
    // b+c".
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QList<QPair<QString, QString>> queryItems(const QByteArray &query)
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray &item : query.split('&')) {
        if (item.isEmpty())
            continue;
        // An item without "=" keeps its whole text as the name with a null value; repeated names
        // are all kept, in order.
        const qsizetype equals = item.indexOf('=');
        items.append({formDecoded(item.left(equals < 0 ? item.size() : equals)),
                      equals < 0 ? QString() : formDecoded(item.mid(equals + 1))});
    }
    return items;
}

QString itemValue(const QList<QPair<QString, QString>> &items, const QString &key)
{
    // The first item with the name wins; a missing name gives an empty string.
    for (const auto &[name, value] : items)
        if (name == key)
            return value;
    return {};
}

bool hasPassedCookie(const QByteArray &cookie)
{
    // Only a pair that is exactly "passed=1" after trimming counts; "passed=0" or "passed=1x" do
    // not.
    for (const QByteArray &pair : cookie.split(';'))
        if (pair.trimmed() == "passed=1")
            return true;
    return false;
}

HttpResponse htmlPage(const QString &html, int status = 200)
{
    HttpResponse response;
    response.status = status;
    response.body = html.toUtf8();
    return response;
}

} // namespace

std::optional<HttpResponse> DirectorySite::route(const HttpRequest &request)
{
    // A trailing slash is dropped except on the root, so "/general_search/" reaches the form too.
    QString path = QString::fromUtf8(request.path);
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/")
        return htmlPage(SitePages::topPage());
    if (path == lawyerForm)
        return searchForm(0, request);
    if (path == corporationForm)
        return searchForm(1, request);
    if (path == u"/general_search/result")
        return resultList(0, request);
    if (path == u"/general_search/corporate_result")
        return resultList(1, request);
    // Detail pages carry the entry in their path; the query only repeats the search.
    if (path.startsWith(u"/general_search/detail/"))
        return detail(0, path.section(u'/', 3));
    if (path.startsWith(u"/general_search/corporate_detail/"))
        return detail(1, path.section(u'/', 3));
    if (path == u"/challenge/pass")
        return passChallenge(request);
    // Both routes answer only in their scenarios; anything else falls through to 404.
    if (std::optional<HttpResponse> hostile = hostileRoute(path))
        return hostile;
    if (std::optional<HttpResponse> asset = assetRoute(path))
        return asset;
    return htmlPage(SitePages::errorPage(404), 404);
}

HttpResponse DirectorySite::searchForm(int mode, const HttpRequest &request)
{
    // One counter serves both forms, so lawyer and corporation form requests add up together.
    ++formRequests;
    // The first challengeFirst requests are challenged even with the cookie; after that only
    // untilCookie requests lacking it are. With challengeFirst 0 and challengeAfter 3, requests 1
    // to 3 pass and from the 4th on the cookie is needed.
    const bool untilCookie =
        options.challengeUntilCookie || (options.challengeAfter > 0 && formRequests > options.challengeAfter);
    const bool challenged = formRequests <= options.challengeFirst || (untilCookie && !hasPassedCookie(request.cookie));
    if (challenged)
        return htmlPage(SitePages::challenge(mode == 0 ? lawyerForm : corporationForm));
    // Any class other than "input inputL" leaves the form without the field the program looks for.
    return htmlPage(SitePages::searchForm(mode, options.formWithoutField ? QStringLiteral("input inputWide")
                                                                         : QStringLiteral("input inputL")));
}

std::optional<HttpResponse> DirectorySite::resultList(int mode, const HttpRequest &request)
{
    const auto items = queryItems(request.query);
    QList<int> classes;
    // Both "kubun[]" and "kubun" count; a value toInt() cannot read becomes class 0.
    for (const auto &[name, value] : items)
        if (name == u"kubun[]" || name == u"kubun")
            classes.append(value.toInt());

    SitePages::ResultList list;
    list.mode = mode;
    list.ids = siteData.search(mode, classes, itemValue(items, QStringLiteral("address")).trimmed(),
                               itemValue(items, QStringLiteral("sort")), itemValue(items, QStringLiteral("direction")));
    // The directory changes while a run reads it: until the run has asked for
    // listMovesAfter detail pages the arriving entries are not yet listed, from
    // then on the leaving ones are no longer.
    if (options.listMovesAfter > 0) {
        // Before listMovesAfter detail requests the arriving ids are left out, from then on the
        // leaving ones; detailRequests grows in detail().
        const QStringList &absent =
            detailRequests < options.listMovesAfter ? options.arrivingEntries : options.leavingEntries;
        list.ids.removeIf([&absent](const QString &id) { return absent.contains(id); });
    }
    // A missing, unreadable or smaller page number means page 1; resultList() clamps it from
    // above.
    list.page = std::max(1, itemValue(items, QStringLiteral("page")).toInt());
    // A negative resultPageFailures fails that page every time, otherwise only that many times.
    // The counter grows before the fault, so hangs and loops count as well. "loop" redirects to
    // the same path and query; any other fault value gives a 500.
    if (list.page == options.failingResultPage
        && (options.resultPageFailures < 0 || resultPageFailuresServed < options.resultPageFailures)) {
        ++resultPageFailuresServed;
        if (options.resultPageFault == u"hang")
            return std::nullopt;
        if (options.resultPageFault == u"loop") {
            HttpResponse again = htmlPage(QString(), 302);
            again.headers.append({"Location", request.path + '?' + request.query});
            return again;
        }
        return htmlPage(SitePages::errorPage(500), 500);
    }
    list.perPage = options.perPage;
    list.strayNextLink = options.strayNextLink;
    list.nextLeadsBack = options.nextLeadsBack;
    list.nextRepeatsPage = options.nextRepeatsPage;
    list.repeatedEntriesPage = options.repeatedEntriesPage;
    list.origin = origin().toString();
    list.path = QString::fromUtf8(request.path);
    // The items are kept raw, still percent-encoded, and every page= item is dropped so the pager
    // can add its own.
    for (const QByteArray &raw : request.query.split('&'))
        if (!raw.isEmpty() && !raw.startsWith("page="))
            list.queryItems.append(QString::fromUtf8(raw));
    return htmlPage(SitePages::resultList(siteData, list));
}

std::optional<HttpResponse> DirectorySite::detail(int mode, const QString &id)
{
    // The count grows before every check below, so refused, busy, redirected and failing requests
    // all count toward refuseDetailsFrom and listMovesAfter.
    ++detailRequests;
    // The refused window covers refusedDetails requests from the refuseDetailsFrom-th on: from 5
    // with 2 refused, requests 5 and 6 get 503.
    if (options.refuseDetailsFrom > 0 && detailRequests >= options.refuseDetailsFrom
        && detailRequests < options.refuseDetailsFrom + options.refusedDetails)
        return htmlPage(SitePages::errorPage(503), 503);
    if (std::optional<HttpResponse> busy = busyAnswer(id))
        return busy;
    // The check order sets the priority: a busy id is busy before it redirects, and a redirect
    // wins over hanging, dropping or failing.
    if (const QString target = leadsOnTo(options.detailRedirects, mode, id); !target.isEmpty()) {
        HttpResponse redirect = htmlPage(QString(), 302);
        redirect.headers.append({"Location", target.toUtf8()});
        return redirect;
    }
    // Each special id is compared only with a non-empty request id, so an option left empty
    // matches no request.
    if (!id.isEmpty() && id == options.hangingDetail)
        return std::nullopt;
    if (!id.isEmpty() && id == options.droppedDetail) {
        HttpResponse dropped;
        dropped.unanswered = true;
        return dropped;
    }
    if (!id.isEmpty() && id == options.failingDetail)
        return htmlPage(SitePages::errorPage(500), 500);
    if (!id.isEmpty() && id == options.notDetailPage)
        return htmlPage(SitePages::maintenancePage());
    if (!id.isEmpty() && id == options.loginDetail) {
        HttpResponse login = htmlPage(SitePages::errorPage(401), 401);
        login.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"directory\"")});
        return login;
    }
    // "| 1" keeps the seed nonzero, so every filled page gets filler; 0 means none.
    const quint32 fillerSeed = options.filledPages ? qHash(id, options.seed) | 1 : 0;
    QString page;
    if (mode == 0) {
        if (const Lawyer *lawyer = siteData.lawyer(id))
            page = SitePages::lawyerDetail(*lawyer, fillerSeed);
    } else if (const Corporation *corporation = siteData.corporation(id)) {
        page = SitePages::corporationDetail(*corporation, fillerSeed);
    }
    // An unknown id, or one of the other mode, gives 404, and only after every special id has had
    // its turn.
    if (page.isEmpty())
        return htmlPage(SitePages::errorPage(404), 404);
    QString additions;
    if (!options.foreignOrigin.isEmpty())
        additions += SitePages::foreignRequests(options.foreignOrigin);
    if (!options.hostileOrigin.isEmpty())
        additions += SitePages::hostileRequests(options.hostileOrigin);
    if (options.consoleNoise)
        additions += SitePages::consoleNoise();
    if (!id.isEmpty() && id == options.chattyDetail)
        additions += SiteAssets::chattyRequests();
    if (const QString target = leadsOnTo(options.detailScriptMoves, mode, id); !target.isEmpty())
        additions += SitePages::scriptMove(target);
    // The additions go in just before "</body>", after the page's own closing script.
    page.replace(QStringLiteral("</body>"), additions + QStringLiteral("</body>"));
    return htmlPage(page);
}

QString DirectorySite::leadsOnTo(const QStringList &pairs, int mode, const QString &id) const
{
    for (const QString &pair : pairs) {
        // Each pair reads "from:to"; section(u':', 1) takes everything after the first colon. The
        // target uses the current request's mode.
        const QString to = pair.section(u':', 1);
        if (!id.isEmpty() && !to.isEmpty() && pair.section(u':', 0, 0) == id)
            return origin().toString() + detailPath(mode, to);
    }
    return {};
}

// The scripts and the redirect the hostile detail pages use, with the scenario only.
std::optional<HttpResponse> DirectorySite::hostileRoute(const QString &path) const
{
    // The routes exist only while a hostile origin is set; otherwise both paths get a 404.
    if (options.hostileOrigin.isEmpty())
        return std::nullopt;
    // Both worker paths serve the same script.
    if (path == u"/hostile-sw.js" || path == u"/hostile-worker.js") {
        HttpResponse script;
        script.contentType = "text/javascript; charset=utf-8";
        script.body = SitePages::hostileWorker(options.hostileOrigin).toUtf8();
        return script;
    }
    // The query is not part of path, so every /hostile-bounce variant redirects to the same
    // "/bounced" address.
    if (path == u"/hostile-bounce") {
        HttpResponse bounce = htmlPage(QString(), 302);
        bounce.headers.append({"Location", options.hostileOrigin.toUtf8() + "/bounced"});
        return bounce;
    }
    return std::nullopt;
}

// The files that asset pages and the chatty page ask for, with their scenarios only.
std::optional<HttpResponse> DirectorySite::assetRoute(const QString &path) const
{
    std::optional<SiteAssets::Asset> asset;
    // A page asset is looked for first, then a chatty asset.
    if (options.assetPages)
        asset = SiteAssets::pageAsset(path);
    if (!asset && !options.chattyDetail.isEmpty())
        asset = SiteAssets::chattyAsset(path);
    if (!asset)
        return std::nullopt;
    HttpResponse response;
    response.contentType = asset->contentType;
    response.body = asset->body;
    return response;
}

// Each busy page counts its own requests: the first busyTimes of them are busy.
std::optional<HttpResponse> DirectorySite::busyAnswer(const QString &id)
{
    // busyAllDetails makes every id busy, the empty one included; otherwise only listed ids.
    if (!options.busyAllDetails && (id.isEmpty() || !options.busyDetails.contains(id)))
        return std::nullopt;
    // The counter is per id: with busyTimes 2 an id's first two requests are busy and the third is
    // served; a negative busyTimes keeps it busy for good.
    int &answered = busyAnswered[id];
    if (options.busyTimes >= 0 && answered >= options.busyTimes)
        return std::nullopt;
    ++answered;
    HttpResponse busy = htmlPage(SitePages::busyPage(), options.busyStatus);
    if (!options.busyRetryAfter.isEmpty())
        busy.headers.append({"Retry-After", options.busyRetryAfter.toUtf8()});
    return busy;
}

// Sets the cookie that lets the search forms through, for a year, and goes back to the form.
HttpResponse DirectorySite::passChallenge(const HttpRequest &request) const
{
    // Only the corporation form path is taken from "next"; any other value, or none, leads to the
    // lawyer form.
    const QString next = itemValue(queryItems(request.query), QStringLiteral("next"));
    const QString target = next == corporationForm ? corporationForm : lawyerForm;
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addYears(1);
    // The C locale gives English day and month names for the cookie date whatever the system
    // locale; Max-Age 31536000 is 365 days.
    const QByteArray expires = QLocale::c().toString(expiry, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT";

    HttpResponse response = htmlPage(QStringLiteral("<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"></head>"
                                                    "<body><a href=\"%1\">検索画面へ</a></body></html>").arg(target),
                                     302);
    response.headers.append({"Location", target.toUtf8()});
    response.headers.append({"Set-Cookie", "passed=1; Path=/; Max-Age=31536000; Expires=" + expires});
    return response;
}
