/*
 * Runs the imitation directory site on a local port and checks it through the same reading
 * functions the program uses. Plain checks share one site of 40 entries a page; each fault test
 * builds its own DirectorySite from smallSite plus one fault option, listens, and fetches with the
 * synchronous fetch helper. Expected values come from the site's own SiteData (search, lawyer,
 * corporation, detailPath). They are compared with what ReadResultPage, ParseLawyerDetail and
 * ParseCorporationDetail take from pageText of the fetched markup. Data functions build rows, some
 * by picking the first generated entry that matches a predicate.
 */
#include "directorysite.h"
#include "siteassets.h"
#include "sitepages.h"
#include "sitefetch.h"

#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QRegularExpression>
#include <QTest>

namespace {

// The page as the program's readers get it from the page-text script.
QString pageText(const QString &markup)
{
    // When PageTextAsRead gives no value, the readers get an empty text and find no fields, rather
    // than the test stopping.
    return PageTextAsRead(markup).value_or(QString());
}

// What the search-form step looks for first: a challenge line.
bool isChallenge(const QString &markup)
{
    // A line counts only when, trimmed, it opens a div and holds the challenge class with its
    // closing quote; the same class named on a line that does not open a div is not a challenge.
    for (const QString &line : SplitLines(markup))
        if (Trim(line).startsWith(u"<div ") && LineContains(line, QStringLiteral("g-recaptcha\"")))
            return true;
    return false;
}

bool hasSearchField(const QString &markup)
{
    // The form counts as having its address field when the markup holds that input's class pair;
    // formWithoutField checks that a broken form lacks it.
    return markup.contains(QStringLiteral("class=\"input inputL\""));
}

// The script a page moves on with, and the address it names (a JSON string in it).
QRegularExpressionMatch scriptMove(const QString &markup)
{
    // Matches the exact block the site inserts: the script tag, a 100 ms timer calling
    // location.replace with one quoted argument, and the closing tag, each ending in a newline.
    // The capture keeps the quotes, and [^\n] holds it to one line.
    static const QRegularExpression move(
        QStringLiteral("<script>\\n  setTimeout\\(function \\(\\) \\{ location\\.replace\\((\"[^\\n]*\")\\); \\}, 100\\);\\n</script>\\n"));
    return move.match(markup);
}

QString scriptMoveTarget(const QRegularExpressionMatch &move)
{
    // Wrapping the captured literal in brackets makes a one-element JSON array, so the parser
    // undoes its escapes: the capture "a\"b" becomes ["a\"b"] and yields a"b. A capture that is
    // not valid JSON gives an empty array, and so an empty string.
    return QJsonDocument::fromJson('[' + move.captured(1).toUtf8() + ']').array().at(0).toString();
}

// Searches every member class, everywhere.
QString everyone(int mode)
{
    // Mode 0 asks for the lawyer result list and any other mode for the corporation list, ticking
    // all three classes with an empty address; callers append &page=N for later pages.
    return mode == 0 ? QStringLiteral("/general_search/result?kubun%5B%5D=0&kubun%5B%5D=1&kubun%5B%5D=2&address=")
                     : QStringLiteral("/general_search/corporate_result?kubun%5B%5D=0&kubun%5B%5D=1&kubun%5B%5D=2&address=");
}

// The hit count and the entry ids of a search's first pages, as the program's reader gets them.
std::pair<int, QStringList> readPages(QNetworkAccessManager &network, const QUrl &first, int pages)
{
    // Each read gets the previous page's hit count and returns the page's own; the first read
    // starts from 0.
    int hitCount = 0;
    QStringList ids;
    QUrl page = first;
    // Stops after the given number of pages, or sooner when a page names no next page, because
    // that invalid URL ends the loop; a shorter search gives fewer ids.
    for (int p = 0; p < pages && page.isValid(); ++p) {
        const ResultPage read = ReadResultPage(SplitLines(pageText(fetch(network, page).body)), hitCount, page);
        hitCount = read.hitCount;
        for (const QString &address : read.detailAddresses)
            ids.append(QUrl(address).path().section(u'/', 3));
        page = read.nextPage;
    }
    return {hitCount, ids};
}

// Everything the program's readers take from a page, the page's own origin left out.
QStringList readByTheProgram(const QString &markup)
{
    const QString text = pageText(markup);
    // Every reader gets one fixed address, so two copies of a page served from different origins
    // read alike; the list links below lose scheme and authority for the same reason.
    const QString address = QStringLiteral("http://127.0.0.1/page");
    QStringList read = ParseLawyerDetail(text, address);
    for (const QStringList &office : ParseCorporationDetail(text, address))
        read += office;
    // Page kinds and form checks go in as 0 or 1, so a page that passes a check in one copy and
    // fails it in the other changes the list.
    read << QString::number(IsLawyerDetailPage(text)) << QString::number(IsCorporationDetailPage(text))
         << QString::number(isChallenge(markup)) << QString::number(hasSearchField(markup));
    // Even a detail page is read as a result list from a zero count, so list lines a page gains or
    // loses also show up in the comparison.
    const ResultPage list = ReadResultPage(SplitLines(text), 0, QUrl(address));
    read << QString::number(list.hitCount) << list.nextPage.toString();
    for (const QString &detail : list.detailAddresses)
        read << QUrl(detail).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    return read;
}

SiteOptions smallSite()
{
    // Fault tests build their sites from these sizes and leave the seed and other options at their
    // defaults; assetPagesLinkTheirAssets_data regenerates the same data from the same seed and
    // sizes to find its paths.
    SiteOptions options;
    options.lawyers = 50;
    options.corporations = 10;
    return options;
}

} // namespace

// Holds one shared site for the tests that need no fault, and the network manager they fetch with;
// each fault test makes its own site as a local.
class TestDirectorySite : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase with the test object as its parent, so Qt deletes it along with that
    // object.
    DirectorySite *site = nullptr;
    QNetworkAccessManager network;
    // Page size of the shared site; resultPages checks every list page against it and against the
    // page count it implies.
    static constexpr int perPage = 40;

    // Joins origin and path as strings, so a query that is already percent-encoded stays as
    // written.
    QUrl address(const QString &pathAndQuery) const { return QUrl(site->origin().toString() + pathAndQuery); }

    // Rows: the mode, the entry whose page leads on, and the entry it leads to.
    static void leadingOnRows()
    {
        // Rows shared by the redirect and script-move tests; each pair names an entry and the one
        // its page leads to, in the lawyer and corporation modes.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("lawyer") << 0 << "L00012" << "L00013";
        QTest::newRow("corporation") << 1 << "C0003" << "C0008";
    }

private slots:
    // listen picks a free port, hence the nonzero check. The origin must be the loopback address
    // with that port, because address() and every detailPath join build on it.
    void initTestCase()
    {
        SiteOptions options;
        options.perPage = perPage;
        site = new DirectorySite(options, this);
        QVERIFY(site->listen());
        QVERIFY(site->port() != 0);
        QCOMPARE(site->origin().toString(), QStringLiteral("http://127.0.0.1:%1").arg(site->port()));
    }

    // Each form names its result action, and its labels come from lawyerClasses or
    // corporationKinds, whose order sets the checkbox values.
    void searchForm_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("lawyers") << "/general_search" << "/general_search/result" << lawyerClasses();
        QTest::newRow("corporations") << "/general_search/corporate_top" << "/general_search/corporate_result" << corporationKinds();
    }
    void searchForm()
    {
        QFETCH(QString, path);
        QFETCH(QString, action);
        QFETCH(QStringList, labels);
        const Fetched page = fetch(network, address(path));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(!isChallenge(page.body));

        // The action must be the mode's result list and the method GET, so a submitted search
        // lands in the address the list tests build by hand.
        const QRegularExpression form(QStringLiteral("<form [^>]*action=\"([^\"]+)\" method=\"get\">"));
        QCOMPARE(form.match(page.body).captured(1), action);

        // Three boxes, labelled in the order of the member classes, the first ticked.
        const QRegularExpression label(QStringLiteral("<label for=\"(\\w+)\" class=\"checkboxLabel\">([^<]+)</label>"));
        QStringList texts;
        // Each label's for attribute must match a checkbox whose value is the label's position:
        // the first label found needs value 0, and only that box may carry checked.
        for (auto it = label.globalMatch(page.body); it.hasNext();) {
            const auto match = it.next();
            texts.append(match.captured(2));
            const QRegularExpression box(QStringLiteral("<input type=\"checkbox\" name=\"kubun\\[\\]\" value=\"%1\" id=\"%2\"( checked)?>")
                                             .arg(texts.size() - 1)
                                             .arg(match.captured(1)));
            const auto boxMatch = box.match(page.body);
            QVERIFY(boxMatch.hasMatch());
            QCOMPARE(boxMatch.hasCaptured(1), texts.size() == 1);
        }
        QCOMPARE(texts, labels);

        // The first element of class "input inputL" is the address field.
        const QRegularExpression field(QStringLiteral("<input [^>]*class=\"input inputL\"[^>]*>"));
        // The first match of the class must carry name="address", so a reader that takes the first
        // such field fills the address.
        QVERIFY(field.match(page.body).captured().contains(QStringLiteral("name=\"address\"")));
        QVERIFY(page.body.contains(QStringLiteral("<button type=\"submit\" id=\"buttonSearch\"")));
    }

    // The program's list reader, following the next links, gets every hit once, in the site's order.
    void resultPages_data()
    {
        // Rows cover the unsorted order, each sort key in a direction, several classes at once, an
        // empty area, both modes, and an area that matches nothing.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("classes");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("direction");
        QTest::newRow("lawyers, Chiyoda, as searched") << 0 << QList<int>{0} << "東京都千代田区" << "" << "";
        QTest::newRow("lawyers, Osaka, number desc") << 0 << QList<int>{0} << "大阪府" << "number" << "desc";
        QTest::newRow("lawyers, Osaka, name asc") << 0 << QList<int>{0} << "大阪府" << "name" << "asc";
        QTest::newRow("lawyers, Kanagawa, bar asc") << 0 << QList<int>{0} << "神奈川県" << "bar" << "asc";
        QTest::newRow("lawyers, all classes, Minato, bar desc") << 0 << QList<int>{0, 1, 2} << "東京都港区" << "bar" << "desc";
        QTest::newRow("foreign lawyers, name desc") << 0 << QList<int>{1} << "" << "name" << "desc";
        QTest::newRow("corporations, everywhere, name asc") << 1 << QList<int>{0} << "" << "name" << "asc";
        QTest::newRow("corporations, two kinds") << 1 << QList<int>{1, 2} << "" << "" << "";
        QTest::newRow("nothing found") << 0 << QList<int>{0} << "存在しない県" << "" << "";
    }
    void resultPages()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, classes);
        QFETCH(QString, area);
        QFETCH(QString, sort);
        QFETCH(QString, direction);

        // The address a browser shows after submitting the form, then the sort suffix.
        QString query;
        for (int c : classes)
            query += QStringLiteral("kubun%5B%5D=%1&").arg(c);
        // toPercentEncoding turns the area into escaped UTF-8 bytes, as a browser sends 大阪府; name
        // and office stay empty, as a submitted form leaves them.
        query += QStringLiteral("name=&address=") + QString::fromLatin1(QUrl::toPercentEncoding(area)) + QStringLiteral("&office=");
        // With no sort the suffix is left off, so the site's own order is what gets tested.
        if (!sort.isEmpty())
            query += QStringLiteral("&sort=%1&direction=%2").arg(sort, direction);
        QUrl page = address((mode == 0 ? QStringLiteral("/general_search/result?") : QStringLiteral("/general_search/corporate_result?")) + query);

        int hitCount = 0, pages = 0;
        QStringList detailAddresses;
        // Follows next links until a page names none; the 500-page bound stops a pager that loops
        // forever, and the page count is checked below.
        while (page.isValid() && pages < 500) {
            const Fetched fetched = fetch(network, page);
            QCOMPARE(fetched.status, 200);
            // The running hit count goes into each read and comes back as the page's own.
            const ResultPage read = ReadResultPage(SplitLines(pageText(fetched.body)), hitCount, page);
            hitCount = read.hitCount;
            detailAddresses += read.detailAddresses;
            QVERIFY(read.detailAddresses.size() <= perPage);
            page = read.nextPage;
            ++pages;
        }

        // The expected order comes from the site's data search with the same arguments, each id
        // turned into the full address the list should link to.
        const QStringList ids = site->data().search(mode, classes, area, sort, direction);
        QStringList expected;
        for (const QString &id : ids)
            expected.append(site->origin().toString() + site->detailPath(mode, id));
        QCOMPARE(hitCount, ids.size());
        QCOMPARE(detailAddresses, expected);
        // The page count is hits divided by 40, rounded up, with at least one page: 85 hits give
        // (85 + 39) / 40 = 3, and 0 hits give 1, the single empty list page.
        QCOMPARE(pages, std::max<int>(1, (int(ids.size()) + perPage - 1) / perPage));
    }

    // The program's detail reader gets exactly the generated values.
    void lawyerDetail_data()
    {
        QTest::addColumn<QString>("id");
        // Each predicate picks the first generated lawyer with one awkward feature; if the data
        // holds none of a kind, the QVERIFY2 below fails with the row's name.
        const QList<std::pair<const char *, std::function<bool(const Lawyer &)>>> kinds = {
            {"plain", [](const Lawyer &l) { return l.memberClass == lawyerClasses()[0] && !l.address.contains(u' '); }},
            {"foreign lawyer", [](const Lawyer &l) { return !l.country.isEmpty(); }},
            {"Okinawa special member", [](const Lawyer &l) { return l.memberClass == lawyerClasses()[2]; }},
            {"& in office name", [](const Lawyer &l) { return l.office.contains(u'&'); }},
            {"+81 telephone", [](const Lawyer &l) { return l.phone.startsWith(u'+'); }},
            {"building line", [](const Lawyer &l) { return l.address.contains(u' '); }},
            {"no fax", [](const Lawyer &l) { return !l.office.isEmpty() && l.fax.isEmpty(); }},
            {"no office", [](const Lawyer &l) { return l.office.isEmpty(); }},
            {"髙 or 﨑", [](const Lawyer &l) { return l.name.contains(u'髙') || l.name.contains(QChar(0xFA11)); }},
        };
        for (const auto &[name, matches] : kinds) {
            const auto &list = site->data().lawyers();
            const auto it = std::find_if(list.cbegin(), list.cend(), matches);
            QVERIFY2(it != list.cend(), name);
            QTest::newRow(name) << it->id;
        }
    }
    void lawyerDetail()
    {
        QFETCH(QString, id);
        const Lawyer &l = *site->data().lawyer(id);
        const QUrl url = address(site->detailPath(0, id));
        const Fetched page = fetch(network, url);
        QCOMPARE(page.status, 200);
        // Fields in the order the reader returns them; the last is the page address with its query
        // removed.
        const QStringList expected = {l.number, l.memberClass, l.bar, l.kana, l.name, l.gender, l.country, l.office,
                                      l.postal, l.address, l.phone, l.fax, l.updated,
                                      url.adjusted(QUrl::RemoveQuery).toString()};
        QCOMPARE(ParseLawyerDetail(pageText(page.body), url.toString()), expected);
    }

    void corporationDetail_data()
    {
        QTest::addColumn<QString>("id");
        const QList<std::pair<const char *, std::function<bool(const Corporation &)>>> kinds = {
            {"弁護士法人", [](const Corporation &c) { return c.kind == corporationKinds()[0]; }},
            {"外国法事務弁護士法人", [](const Corporation &c) { return c.kind == corporationKinds()[1]; }},
            {"弁護士共同法人", [](const Corporation &c) { return c.kind == corporationKinds()[2]; }},
            {"three offices", [](const Corporation &c) { return c.offices.size() == 3; }},
            {"building line", [](const Corporation &c) { return c.offices[0].address.contains(u' '); }},
            {"office without fax", [](const Corporation &c) { return c.offices.last().fax.isEmpty(); }},
        };
        for (const auto &[name, matches] : kinds) {
            const auto &list = site->data().corporations();
            const auto it = std::find_if(list.cbegin(), list.cend(), matches);
            QVERIFY2(it != list.cend(), name);
            QTest::newRow(name) << it->id;
        }
    }
    void corporationDetail()
    {
        QFETCH(QString, id);
        const Corporation &c = *site->data().corporation(id);
        const QUrl url = address(site->detailPath(1, id));
        const Fetched page = fetch(network, url);
        QCOMPARE(page.status, 200);
        QList<QStringList> expected;
        // One expected row per office, each repeating the corporation's number, name and kind, so
        // a corporation with three offices gives three rows.
        for (const Office &o : c.offices)
            expected.append({c.number, c.name, c.kind, o.bar, o.officeClass, o.name, o.postal, o.address, o.phone, o.fax,
                             url.adjusted(QUrl::RemoveQuery).toString()});
        QCOMPARE(ParseCorporationDetail(pageText(page.body), url.toString()), expected);
    }

    // The bulk of scripts and menus that the real directory sends changes nothing the reader takes.
    void filledPagesReadTheSame()
    {
        // Passing the second value builds the filled page; the 20000-byte floor checks the filler
        // is there, while the parsed fields must match those of the bare page.
        const QString url = site->origin().toString() + QStringLiteral("/general_search/detail/1");
        for (int k = 0; k < 10; ++k) {
            const Lawyer &l = site->data().lawyers().at(k);
            const QString filled = SitePages::lawyerDetail(l, quint32(k + 1));
            QVERIFY(filled.toUtf8().size() >= 20000);
            QCOMPARE(ParseLawyerDetail(pageText(filled), url), ParseLawyerDetail(pageText(SitePages::lawyerDetail(l)), url));
            const Corporation &c = site->data().corporations().at(k);
            const QString filledCorporation = SitePages::corporationDetail(c, quint32(k + 1));
            QCOMPARE(ParseCorporationDetail(pageText(filledCorporation), url),
                     ParseCorporationDetail(pageText(SitePages::corporationDetail(c)), url));
            // Also requires one row per office, so both pages reading as empty cannot pass.
            QCOMPARE(ParseCorporationDetail(pageText(filledCorporation), url).size(), c.offices.size());
        }
    }

    void unknownPagesAreNotFound_data()
    {
        QTest::addColumn<QString>("path");
        // The shared site is built without any fault or asset option, so each of these routes must
        // answer 404 there.
        QTest::newRow("lawyer id") << "/general_search/detail/L99999?kubun=0";
        QTest::newRow("corporation id") << "/general_search/corporate_detail/C9999?kubun=0";
        QTest::newRow("path") << "/no/such/page";
        QTest::newRow("hostile worker, without the scenario") << "/hostile-sw.js";
        QTest::newRow("hostile redirect, without the scenario") << "/hostile-bounce";
        QTest::newRow("stylesheet, without asset pages") << "/assets/site.css";
        QTest::newRow("icon, without asset pages") << "/favicon.ico";
        QTest::newRow("chatty data, without the chatty page") << "/assets/data.json";
    }

    // The hostile pages' scripts, and their redirect to the other origin.
    void hostileRoutes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("marker");
        // Script rows name a marker their body must hold. The redirect row's marker is empty,
        // which every body contains, so it checks only its status and its Location at the other
        // origin.
        QTest::newRow("service worker") << "/hostile-sw.js" << 200 << QByteArray() << "fetch('http://127.0.0.2:9/worker')";
        QTest::newRow("worker") << "/hostile-worker.js" << 200 << QByteArray() << "fetch('/hostile-bounce?worker')";
        QTest::newRow("redirect") << "/hostile-bounce?fetch" << 302 << QByteArray("http://127.0.0.2:9/bounced") << "";
    }
    void hostileRoutes()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(QString, marker);
        SiteOptions options = smallSite();
        // The redirect and scripts name this origin; the test reads the Location without following
        // it.
        options.hostileOrigin = QStringLiteral("http://127.0.0.2:9");
        DirectorySite hostile(options);
        QVERIFY(hostile.listen());
        // Redirects are not followed, so the 302 and its Location come back as sent.
        const Fetched page = fetch(network, QUrl(hostile.origin().toString() + path), 10000, false);
        QCOMPARE(page.status, status);
        QCOMPARE(page.location, location);
        QVERIFY(page.body.contains(marker));
    }
    void unknownPagesAreNotFound()
    {
        QFETCH(QString, path);
        // Each path must answer 404 from the shared site.
        QCOMPARE(fetch(network, address(path)).status, 404);
    }

    void failingDetailAnswers500()
    {
        SiteOptions options = smallSite();
        // Only the named entry fails: L00004 answers 200 right after, so the fault belongs to that
        // page alone.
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
        // Refusal starts at the second detail request and covers three requests whatever their id:
        // requests 2, 3 and 4 get 503, then requests 5 and 6 get 200 again.
        options.refuseDetailsFrom = 2;
        options.refusedDetails = 3;
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        QList<int> statuses;
        for (const QString id : {"L00003", "L00003", "L00004", "L00003", "L00005", "L00004"})
            statuses << fetch(network, QUrl(faulty.origin().toString() + faulty.detailPath(0, id))).status;
        QCOMPARE(statuses, (QList<int>{200, 503, 503, 503, 200, 200}));
        // After the refusal the search form answers 200 as usual.
        QCOMPARE(fetch(network, QUrl(faulty.origin().toString() + QStringLiteral("/general_search"))).status, 200);
    }

    // The hanging page keeps its connection silent; the site goes on serving others.
    void hangingDetailNeverAnswers()
    {
        SiteOptions options = smallSite();
        options.hangingDetail = QStringLiteral("L00003");
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        // A separate manager keeps the hanging request apart from the shared one the other tests
        // use.
        QNetworkAccessManager client;
        // A 500 ms wait; the reply must still be pending, and fetch then aborts it.
        const Fetched hanging = fetch(client, QUrl(faulty.origin().toString() + faulty.detailPath(0, "L00003")), 500);
        QVERIFY(!hanging.finished);
        // The site logged the request even though it never answered.
        QCOMPARE(faulty.requests().size(), 1);
        // The same client's next request still gets 200, so the hang holds that page only.
        QCOMPARE(fetch(client, QUrl(faulty.origin().toString() + faulty.detailPath(0, "L00004"))).status, 200);
    }

    void refuseAfterClosesConnections_data()
    {
        // refuseAfter is how many requests are served before the site starts closing connections.
        QTest::addColumn<int>("refuseAfter");
        QTest::newRow("at once") << 0;
        QTest::newRow("after two") << 2;
    }
    void refuseAfterClosesConnections()
    {
        QFETCH(int, refuseAfter);
        SiteOptions options = smallSite();
        options.refuseAfter = refuseAfter;
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        QNetworkAccessManager client;
        const QUrl form(faulty.origin().toString() + QStringLiteral("/general_search"));
        // The first refuseAfter form requests succeed; the next one ends at the connection,
        // finished with an error and no HTTP status, and is never logged, so the log holds exactly
        // refuseAfter entries.
        for (int i = 0; i < refuseAfter; ++i)
            QCOMPARE(fetch(client, form).status, 200);
        const Fetched refused = fetch(client, form);
        QVERIFY(refused.finished);
        QVERIFY(refused.error != QNetworkReply::NoError);
        QCOMPARE(refused.status, 0);
        QCOMPARE(faulty.requests().size(), refuseAfter);
    }

    // Each letter is one search-form request: C the challenge page, F the form;
    // "p" visits the pass link on the challenge page, without following its redirect.
    void challenge_data()
    {
        // challengeFirst challenges that many form requests, and untilCookie keeps challenging
        // until the pass cookie comes. In "first one, then until the cookie" the first C comes
        // from the count, the second because no cookie is set yet, p sets it, and then F.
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
                // Only the 302 and the cookie the client's jar keeps from it matter here, so its
                // redirect is not followed.
                const QUrl pass(challenging.origin().toString() + QStringLiteral("/challenge/pass"));
                QCOMPARE(fetch(client, pass, 10000, false).status, 302);
                continue;
            }
            // Both forms are guarded alike.
            const QString path = form++ % 2 ? QStringLiteral("/general_search/corporate_top") : QStringLiteral("/general_search");
            const Fetched page = fetch(client, QUrl(challenging.origin().toString() + path));
            QCOMPARE(page.status, 200);
            // A challenge page must not show the field, and a form must not carry the challenge
            // line.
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
        // The challenge form targets the pass route and carries the guarded path to come back to.
        QVERIFY(challengePage.body.contains(QStringLiteral("action=\"/challenge/pass\"")));
        QVERIFY(challengePage.body.contains(QStringLiteral("value=\"/general_search/corporate_top\"")));

        // next is percent-encoded as a form would send it; the 302 must send back the decoded
        // path.
        const Fetched pass = fetch(client, QUrl(challenging.origin().toString()
                                                + QStringLiteral("/challenge/pass?next=%2Fgeneral_search%2Fcorporate_top")),
                                   10000, false);
        QCOMPARE(pass.status, 302);
        QCOMPARE(pass.location, QByteArray("/general_search/corporate_top"));
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(pass.setCookie);
        QCOMPARE(cookies.size(), 1);
        QCOMPARE(cookies[0].name(), QByteArray("passed"));
        QCOMPARE(cookies[0].value(), QByteArray("1"));
        QCOMPARE(cookies[0].path(), QStringLiteral("/"));
        QVERIFY(!cookies[0].isSessionCookie());
        // The expiry must be more than 300 days away.
        QVERIFY(cookies[0].expirationDate() > QDateTime::currentDateTimeUtc().addDays(300));

        const Fetched form = fetch(client, QUrl(challenging.origin().toString() + QStringLiteral("/general_search/corporate_top")));
        QVERIFY(hasSearchField(form.body));
        // The site's request log shows the form request carried the cookie the jar took from the
        // pass answer.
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
        // A zero timer queued when the request arrives fires only once the event loop turns again;
        // seeing it before "served" shows the 50 ms delay did not hold the loop.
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

    // The redirect names the other entry's page exactly as the result list links it.
    void detailRedirectsToAnotherEntry_data() { leadingOnRows(); }
    void detailRedirectsToAnotherEntry()
    {
        QFETCH(int, mode);
        QFETCH(QString, from);
        QFETCH(QString, to);
        SiteOptions options = smallSite();
        // An L00001 pair sits beside the row's pair, so the site must pick the right one from a
        // list of several.
        options.detailRedirects = {QStringLiteral("L00001:L00002"), from + u':' + to};
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        const QString origin = faulty.origin().toString();
        const Fetched redirect = fetch(network, QUrl(origin + faulty.detailPath(mode, from)), 10000, false);
        QCOMPARE(redirect.status, 302);
        // The Location must be the target's full address as detailPath gives it, origin included.
        QCOMPARE(redirect.location, (origin + faulty.detailPath(mode, to)).toUtf8());
        // The target itself answers 200 without redirecting again.
        QCOMPARE(fetch(network, QUrl(origin + faulty.detailPath(mode, to)), 10000, false).status, 200);
    }

    // The page is the entry's own, whole, with a script before </body> that moves on to the other's.
    void detailScriptMovesToAnotherEntry_data() { leadingOnRows(); }
    void detailScriptMovesToAnotherEntry()
    {
        QFETCH(int, mode);
        QFETCH(QString, from);
        QFETCH(QString, to);
        SiteOptions options = smallSite();
        options.detailScriptMoves = {from + u':' + to};
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        const QString origin = faulty.origin().toString();
        const Fetched page = fetch(network, QUrl(origin + faulty.detailPath(mode, from)));
        QCOMPARE(page.status, 200);
        const QRegularExpressionMatch move = scriptMove(page.body);
        QVERIFY(move.hasMatch());
        QCOMPARE(scriptMoveTarget(move), origin + faulty.detailPath(mode, to));
        // The script must end exactly where </body> starts, so it is the last thing in the body.
        QCOMPARE(page.body.indexOf(QStringLiteral("</body>")), move.capturedEnd());
        QString withoutScript = page.body;
        // Cutting the script out must leave the plain page character for character.
        withoutScript.remove(move.capturedStart(), move.capturedLength());
        QCOMPARE(withoutScript, mode == 0 ? SitePages::lawyerDetail(*faulty.data().lawyer(from))
                                          : SitePages::corporationDetail(*faulty.data().corporation(from)));
    }

    // Whatever the address holds, the script names it as one string and stays one script.
    void scriptMoveQuotesItsAddress_data()
    {
        QTest::addColumn<QString>("address");
        // Each row puts into the address a character that could end the string, the script or the
        // line if it went in unchanged; the match, the single closing tag and the decoded target
        // check it was escaped.
        QTest::newRow("plain") << "http://127.0.0.1:1/general_search/detail/L00001?kubun=0";
        QTest::newRow("quotes and backslash") << "http://127.0.0.1:1/a\"b'c\\d";
        QTest::newRow("closing tag") << "http://127.0.0.1:1/</script><script>alert(1)</script>";
        QTest::newRow("line break") << "http://127.0.0.1:1/a\nb";
    }
    void scriptMoveQuotesItsAddress()
    {
        QFETCH(QString, address);
        const QString script = SitePages::scriptMove(address);
        const QRegularExpressionMatch move = scriptMove(script);
        QVERIFY(move.hasMatch());
        // The whole script is the match, with nothing before or after it.
        QCOMPARE(move.captured(), script);
        // A single "</script" means the closing-tag row could not end the script early.
        QCOMPARE(script.count(QStringLiteral("</script")), 1);
        QCOMPARE(scriptMoveTarget(move), address);
    }

    // Page N lists page N-1's entries, each address with from=listN more; count and pager stay page N's.
    void repeatedEntries_data()
    {
        // With 4 entries a page, each row names the page that repeats the page before it.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("page");
        QTest::newRow("lawyers, page 2") << 0 << 2;
        QTest::newRow("lawyers, page 3") << 0 << 3;
        QTest::newRow("corporations, page 3, the last") << 1 << 3;
    }
    void repeatedEntries()
    {
        QFETCH(int, mode);
        QFETCH(int, page);
        SiteOptions options = smallSite();
        options.perPage = 4;
        options.repeatedEntriesPage = page;
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        const QString origin = faulty.origin().toString();
        const QString list = origin + everyone(mode) + QStringLiteral("&page=");
        const QUrl earlierUrl(list + QString::number(page - 1)), repeatedUrl(list + QString::number(page));
        const Fetched earlier = fetch(network, earlierUrl);
        const Fetched repeated = fetch(network, repeatedUrl);
        QCOMPARE(repeated.status, 200);
        const ResultPage earlierRead = ReadResultPage(SplitLines(pageText(earlier.body)), 0, earlierUrl);
        const ResultPage repeatedRead = ReadResultPage(SplitLines(pageText(repeated.body)), 0, repeatedUrl);

        const QStringList ids = faulty.data().search(mode, QList<int>{0, 1, 2}, QString(), QString(), QString());
        QStringList expected, changed;
        // ids.mid((page - 2) * 4, 4) is page N-1's slice: for page 3 it takes ids 4 to 7, the ones
        // page 2 lists.
        for (const QString &id : ids.mid((page - 2) * 4, 4)) {
            expected.append(origin + faulty.detailPath(mode, id));
            // The repeated copy is each address with &from=list and the page number added, for
            // example &from=list3 on page 3.
            changed.append(expected.last() + QStringLiteral("&from=list%1").arg(page));
        }
        QCOMPARE(earlierRead.detailAddresses, expected);
        QCOMPARE(repeatedRead.detailAddresses, changed);

        QCOMPARE(repeatedRead.hitCount, ids.size());
        // last is the final number shown on the page: page 3 over 10 hits gives min(10, 12) = 10,
        // so the header reads 9～10.
        const int last = std::min<int>(int(ids.size()), page * 4);
        QVERIFY(repeated.body.contains(QStringLiteral("%1～%2件を表示").arg((page - 1) * 4 + 1).arg(last)));
        QVERIFY(repeated.body.contains(QStringLiteral("<li class=\"current\"><span>%1</span></li>").arg(page)));
        // A next link exists only while hits remain after this page; the last page has none.
        QCOMPARE(repeatedRead.nextPage, last < ids.size() ? QUrl(list + QString::number(page + 1)) : QUrl());
    }

    // Rows place the moving entries in the full result order; four to a page, two pages read.
    void listMovesWhileRead_data()
    {
        // movesAfter is how many detail fetches it takes to move the list; arriving and leaving
        // give positions in the full result order, and 0 means the list never moves.
        QTest::addColumn<int>("movesAfter");
        QTest::addColumn<QList<int>>("arriving");
        QTest::addColumn<QList<int>>("leaving");
        // On arrival page 1's last entry moves onto page 2.
        QTest::newRow("an entry arrives on page 1") << 2 << QList<int>{0} << QList<int>{};
        QTest::newRow("an entry leaves page 1") << 2 << QList<int>{} << QList<int>{1};
        QTest::newRow("one arrives on page 2, one leaves page 1") << 3 << QList<int>{5} << QList<int>{2};
        QTest::newRow("never moving: both listed") << 0 << QList<int>{0} << QList<int>{1};
    }
    void listMovesWhileRead()
    {
        QFETCH(int, movesAfter);
        QFETCH(QList<int>, arriving);
        QFETCH(QList<int>, leaving);
        SiteOptions options = smallSite();
        options.perPage = 4;
        options.listMovesAfter = movesAfter;
        // Generates the same data the site will, so positions can be turned into ids before the
        // site is built.
        const QStringList all = SiteData::generate(options.seed, options.lawyers, options.corporations)
                                    .search(0, QList<int>{0, 1, 2}, QString(), QString(), QString());
        for (int i : arriving)
            options.arrivingEntries.append(all[i]);
        for (int i : leaving)
            options.leavingEntries.append(all[i]);
        DirectorySite moving(options);
        QVERIFY(moving.listen());
        const QUrl list(moving.origin().toString() + everyone(0));
        // What two read pages show with some ids absent: the remaining count and the first 8 that
        // remain, matching readPages at 4 a page over 2 pages.
        const auto listedWithout = [&all](const QStringList &absent) {
            QStringList kept = all;
            kept.removeIf([&absent](const QString &id) { return absent.contains(id); });
            return std::pair{int(kept.size()), kept.mid(0, 8)};
        };
        // Before the move the arriving entries are absent; after it they are listed and the
        // leaving ones are gone. With no move both sets stay listed.
        const auto before = listedWithout(movesAfter > 0 ? options.arrivingEntries : QStringList());
        const auto after = listedWithout(movesAfter > 0 ? options.leavingEntries : QStringList());

        // The moving entries' own detail pages answer all along; the one that makes movesAfter moves the list.
        const QStringList movingIds = options.arrivingEntries + options.leavingEntries;
        QCOMPARE(readPages(network, list, 2), before);
        // One detail fetch per round, then a fresh read: the list shows before until the
        // movesAfter-th fetch and after from then on. With movesAfter 2, round 1 reads before and
        // round 2 reads after; with 0 a single round runs and both states are the same.
        for (int n = 1; n <= std::max(movesAfter, 1); ++n) {
            // Rounds cycle through the moving ids with n % size; a row with one moving id fetches
            // that one each round.
            const QString id = movingIds[n % movingIds.size()];
            QCOMPARE(fetch(network, QUrl(moving.origin().toString() + moving.detailPath(0, id))).status, 200);
            QCOMPARE(readPages(network, list, 2), n < movesAfter ? before : after);
        }
    }

    // Every page in the frame links the assets, head and body, and reads as it did without them.
    void assetPagesLinkTheirAssets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("challenged");
        QTest::addColumn<int>("status");
        // Regenerating from smallSite's seed and sizes gives the same ids and paths as the test's
        // sites.
        const SiteData data = SiteData::generate(smallSite().seed, smallSite().lawyers, smallSite().corporations);
        QTest::newRow("top") << "/" << false << 200;
        QTest::newRow("lawyer search form") << "/general_search" << false << 200;
        QTest::newRow("corporation search form") << "/general_search/corporate_top" << false << 200;
        // In this row the site challenges the first form request, so this row gets the challenge
        // page.
        QTest::newRow("challenge") << "/general_search" << true << 200;
        QTest::newRow("lawyer result list") << everyone(0) + "&page=2" << false << 200;
        QTest::newRow("corporation result list") << everyone(1) << false << 200;
        QTest::newRow("lawyer detail") << detailPathOf(data, 0, "L00003") << false << 200;
        QTest::newRow("corporation detail") << detailPathOf(data, 1, "C0003") << false << 200;
        // L00005 is the test's notDetailPage and L00006 its failingDetail, so these rows reach the
        // maintenance page and the 500 page.
        QTest::newRow("maintenance page") << detailPathOf(data, 0, "L00005") << false << 200;
        QTest::newRow("error page") << detailPathOf(data, 0, "L00006") << false << 500;
        QTest::newRow("not found") << "/no/such/page" << false << 404;
    }
    void assetPagesLinkTheirAssets()
    {
        QFETCH(QString, path);
        QFETCH(bool, challenged);
        QFETCH(int, status);
        SiteOptions options = smallSite();
        options.perPage = 4;
        options.challengeFirst = challenged ? 1 : 0;
        options.notDetailPage = QStringLiteral("L00005");
        options.failingDetail = QStringLiteral("L00006");
        // The two sites differ only in assetPages, so each path gives a pair of pages to compare.
        DirectorySite plainSite(options);
        options.assetPages = true;
        DirectorySite assetSite(options);
        QVERIFY(plainSite.listen() && assetSite.listen());
        const Fetched plain = fetch(network, QUrl(plainSite.origin().toString() + path));
        const Fetched page = fetch(network, QUrl(assetSite.origin().toString() + path));
        QCOMPARE(plain.status, status);
        QCOMPARE(page.status, status);
        // The plain site links no assets at all.
        QVERIFY(!plain.body.contains(QStringLiteral("/assets/")));

        const qsizetype headEnd = page.body.indexOf(QStringLiteral("</head>"));
        // The head runs up to </head> and the body from <body, so a match inside the head does not
        // count for the body.
        const QString head = page.body.left(headEnd), body = page.body.mid(page.body.indexOf(QStringLiteral("<body")));
        for (const char *line : {"<link rel=\"stylesheet\" href=\"/assets/site.css\">", "<script src=\"/assets/site.js\"></script>",
                                 "<link rel=\"icon\" href=\"/assets/favicon.ico\">", "<link rel=\"prefetch\" href=\"/assets/next.html\">"})
            QVERIFY2(head.contains(QLatin1String(line)), line);
        QVERIFY(body.contains(QStringLiteral("<img src=\"/assets/logo.png\" alt=\"\">")));
        // Exactly one icon link, even though the icon also answers at the root.
        QCOMPARE(page.body.count(QStringLiteral("rel=\"icon\"")), 1);
        // What the readers take must not change with the assets; readByTheProgram already removes
        // the origin difference.
        QCOMPARE(readByTheProgram(page.body), readByTheProgram(plain.body));
    }

    // The assets answer with their types, never to be cached, and the site logs each request.
    void assetsAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArrayList>("names");
        const QByteArray pngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\1\0\0\0\1", 24); // a 1×1 image
        const QByteArray icoStart("\0\0\1\0\1\0\1\1", 8); // an icon, one image, 1×1
        const QByteArray html = "text/html; charset=utf-8";
        // names lists byte strings the body must hold, such as the stylesheet's links to the font
        // and background the site also serves.
        QTest::newRow("stylesheet") << "/assets/site.css" << QByteArray("text/css; charset=utf-8") << QByteArray("@font-face {")
                                    << QByteArrayList{"src: url(\"/assets/site.woff2\") format(\"woff2\");",
                                                      "body {\n  font-family: \"LodorinSite\", sans-serif;",
                                                      "url(\"/assets/back.png\")"};
        QTest::newRow("script") << "/assets/site.js" << QByteArray("text/javascript; charset=utf-8")
                                << QByteArray("window.siteAssetsLoaded = true;\n") << QByteArrayList{};
        QTest::newRow("icon") << "/assets/favicon.ico" << QByteArray("image/x-icon") << icoStart << QByteArrayList{};
        // The icon answers at the root as well as under /assets.
        QTest::newRow("icon at the root") << "/favicon.ico" << QByteArray("image/x-icon") << icoStart << QByteArrayList{};
        QTest::newRow("logo") << "/assets/logo.png" << QByteArray("image/png") << pngStart << QByteArrayList{};
        QTest::newRow("background") << "/assets/back.png" << QByteArray("image/png") << pngStart << QByteArrayList{};
        QTest::newRow("font") << "/assets/site.woff2" << QByteArray("font/woff2") << QByteArray("wOF2") << QByteArrayList{};
        QTest::newRow("prefetched page") << "/assets/next.html" << html << QByteArray("<!DOCTYPE html>") << QByteArrayList{"</html>"};
        QTest::newRow("chatty page's data") << "/assets/data.json" << QByteArray("application/json") << QByteArray("{") << QByteArrayList{};
        QTest::newRow("chatty page's frame") << "/assets/frame.html?n=3" << html << QByteArray("<!DOCTYPE html>")
                                             << QByteArrayList{"</html>"};
    }
    void assetsAnswer()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, start);
        QFETCH(QByteArrayList, names);
        SiteOptions options = smallSite();
        options.assetPages = true;
        // chattyDetail is set so the chatty page's data and frame routes exist; without it
        // data.json answers 404.
        options.chattyDetail = QStringLiteral("L00003");
        DirectorySite assetSite(options);
        QVERIFY(assetSite.listen());
        const Fetched asset = fetch(network, QUrl(assetSite.origin().toString() + path));
        QCOMPARE(asset.status, 200);
        QCOMPARE(asset.header("Content-Type"), contentType);
        QCOMPARE(asset.header("Cache-Control"), QByteArray("no-store"));
        QVERIFY(asset.bytes.startsWith(start));
        for (const QByteArray &name : names)
            QVERIFY2(asset.bytes.contains(name), name);
        // One request logged, by path only, so the ?n=3 query is dropped.
        QCOMPARE(assetSite.requests().size(), 1);
        QCOMPARE(assetSite.requests()[0].path, QUrl(path).path());
    }

    // The same requests in every row; L00003 and L00007 are the busy pages, each counted on its own.
    void busyDetails_data()
    {
        // The requests are L00003, L00007, L00003, L00004, L00007, L00003. With times 1 each busy
        // page refuses once, so only the first L00003 and L00007 are busy. With -1 they stay busy,
        // and with all every detail page refuses once, L00004 at request 4 included.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("retryAfter");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<int>>("statuses");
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
            // Retry-After appears only on busy answers, and only when a value is set; the empty
            // row checks the header is left out rather than sent empty.
            QCOMPARE(page.hasHeader("Retry-After"), isBusy && !retryAfter.isEmpty());
            QCOMPARE(QString::fromUtf8(page.header("Retry-After")), isBusy ? retryAfter : QString());
            QCOMPARE(page.body.contains(QStringLiteral("ただいま混み合っています")), isBusy);
            // A busy answer must not read as a detail page, so its text is never taken for an
            // entry.
            QCOMPARE(IsLawyerDetailPage(pageText(page.body)), !isBusy);
            paths.append(QUrl(busy.detailPath(0, ids[i])).path());
        }
        QStringList logged;
        for (const DirectorySite::Request &request : busy.requests())
            logged.append(request.path);
        // Every request is logged, busy or not, by path without its query.
        QCOMPARE(logged, paths);
    }

    // The chatty page is the entry's own, whole, with the frame and its script before </body>.
    void chattyDetail_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("id");
        QTest::newRow("lawyer") << 0 << "L00003";
        QTest::newRow("corporation") << 1 << "C0003";
    }
    void chattyDetail()
    {
        QFETCH(int, mode);
        QFETCH(QString, id);
        SiteOptions options = smallSite();
        options.chattyDetail = id;
        DirectorySite chatty(options);
        QVERIFY(chatty.listen());
        const Fetched page = fetch(network, QUrl(chatty.origin().toString() + chatty.detailPath(mode, id)));
        QCOMPARE(page.status, 200);
        const QString additions = SiteAssets::chattyRequests();
        // The additions sit right before </body>.
        QVERIFY(page.body.contains(additions + QStringLiteral("</body>")));
        for (const char *part : {"<iframe id=\"chattyFrame\"", "var fetches = 30, frameLoads = 20;",
                                 "fetch('/assets/data.json?n=' + n)", "location.replace('/assets/frame.html?n=' + n)"})
            QVERIFY2(additions.contains(QLatin1String(part)), part);
        const QString plain = mode == 0 ? SitePages::lawyerDetail(*chatty.data().lawyer(id))
                                        : SitePages::corporationDetail(*chatty.data().corporation(id));
        // Removing the additions must give the plain page exactly, and the readers must take the
        // same from both.
        QCOMPARE(QString(page.body).remove(additions), plain);
        QCOMPARE(readByTheProgram(page.body), readByTheProgram(plain));

        const QString other = mode == 0 ? QStringLiteral("L00004") : QStringLiteral("C0004");
        // Only the named entry carries the additions.
        QVERIFY(!fetch(network, QUrl(chatty.origin().toString() + chatty.detailPath(mode, other))).body.contains(additions));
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
        // Only the address field goes: the three checkbox labels and the search button stay, so a
        // reader sees a form with no field to fill.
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

// Runs with a core application and no GUI; the site and the network classes need only its event
// loop.
QTEST_GUILESS_MAIN(TestDirectorySite)
#include "test_directorysite.moc"
