// The imitation site's forms, result lists and detail pages, as the program's
// readers take them.
#include "sitereading.h"
#include "sitepages.h"

#include "extraction/detailreaders.h"
#include "extraction/resultlist.h"

#include <QRegularExpression>
#include <QTest>

// Every test here shares one site, started once in initTestCase with default options except 40
// entries to a page.
class TestSitePages : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager network;
    // Created with this object as its parent so it is freed with it; it stays null until
    // initTestCase runs.
    DirectorySite *site = nullptr;
    // The same value sets the site's page size and checks the page count and per-page limit in
    // resultPages.
    static constexpr int perPage = 40;

    // Joined as a string so the query stays exactly as written, percent-encodings included.
    QUrl address(const QString &pathAndQuery) const { return QUrl(site->origin().toString() + pathAndQuery); }

private slots:
    void initTestCase()
    {
        SiteOptions options;
        options.perPage = perPage;
        site = new DirectorySite(options, this);
        QVERIFY(site->listen());
        // listen must have bound a real port, and the origin is the loopback address with that
        // port.
        QVERIFY(site->port() != 0);
        QCOMPARE(site->origin().toString(), QStringLiteral("http://127.0.0.1:%1").arg(site->port()));
    }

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
        // Default options set no scenario, so the form comes without a challenge page.
        QVERIFY(!isChallenge(page.body));

        const QRegularExpression form(QStringLiteral("<form [^>]*action=\"([^\"]+)\" method=\"get\">"));
        // The form's action is captured only if the form uses method get.
        QCOMPARE(form.match(page.body).captured(1), action);

        // Three boxes, labelled in the order of the member classes, the first ticked.
        const QRegularExpression label(QStringLiteral("<label for=\"(\\w+)\" class=\"checkboxLabel\">([^<]+)</label>"));
        QStringList texts;
        // For each label, the checkbox must use the label's for-id as its id and the label's
        // position as its value, and only the first box is checked. After the second label is
        // appended, texts.size() - 1 gives value "1".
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
        // match() returns the first element with that class, and that element must be the address
        // field.
        QVERIFY(field.match(page.body).captured().contains(QStringLiteral("name=\"address\"")));
        QVERIFY(page.body.contains(QStringLiteral("<button type=\"submit\" id=\"buttonSearch\"")));
    }

    // The program's list reader, following the next links, gets every hit once, in the site's order.
    void resultPages_data()
    {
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
        // Builds the query a browser sends. kubun%5B%5D is the encoded kubun[] name, and the area
        // is percent-encoded as UTF-8. Classes {1, 2} with no area give
        // "kubun%5B%5D=1&kubun%5B%5D=2&name=&address=&office=".
        for (int c : classes)
            query += QStringLiteral("kubun%5B%5D=%1&").arg(c);
        query += QStringLiteral("name=&address=") + QString::fromLatin1(QUrl::toPercentEncoding(area)) + QStringLiteral("&office=");
        // The sort suffix is added only when the row names a sort.
        if (!sort.isEmpty())
            query += QStringLiteral("&sort=%1&direction=%2").arg(sort, direction);
        QUrl page = address((mode == 0 ? QStringLiteral("/general_search/result?") : QStringLiteral("/general_search/corporate_result?")) + query);

        int hitCount = 0, pages = 0;
        QStringList detailAddresses;
        // The 500-page cap ends the loop even if next links never run out.
        while (page.isValid() && pages < 500) {
            const Fetched fetched = fetch(network, page);
            QCOMPARE(fetched.status, 200);
            const ResultPage read = ReadResultPage(SplitLines(pageText(fetched.body)), hitCount, page);
            hitCount = read.hitCount;
            detailAddresses += read.detailAddresses;
            QVERIFY(read.detailAddresses.size() <= perPage);
            page = read.nextPage;
            ++pages;
        }

        // The site's own search gives the expected order and total.
        const QStringList ids = site->data().search(mode, classes, area, sort, direction);
        QStringList expected;
        for (const QString &id : ids)
            expected.append(site->origin().toString() + site->detailPath(mode, id));
        QCOMPARE(hitCount, ids.size());
        QCOMPARE(detailAddresses, expected);
        // Page count is the ceiling of hits over 40, but at least 1, since an empty search still
        // shows one page. For example, 81 hits give (81 + 39) / 40 = 3 pages.
        QCOMPARE(pages, std::max<int>(1, (int(ids.size()) + perPage - 1) / perPage));
    }

    // The program's detail reader gets exactly the generated values.
    void lawyerDetail_data()
    {
        QTest::addColumn<QString>("id");
        // Each kind picks the first generated lawyer that meets its predicate. If the generated
        // data has no such case, QVERIFY2 fails the data function with that kind's name.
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
        // The reader returns the fields in this order. The last field is the page address without
        // its query.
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
        // Each office gives one row, with the corporation's number, name and kind repeated.
        QList<QStringList> expected;
        for (const Office &o : c.offices)
            expected.append({c.number, c.name, c.kind, o.bar, o.officeClass, o.name, o.postal, o.address, o.phone, o.fax,
                             url.adjusted(QUrl::RemoveQuery).toString()});
        QCOMPARE(ParseCorporationDetail(pageText(page.body), url.toString()), expected);
    }

    // The bulk of scripts and menus that the real directory sends changes nothing the reader takes.
    void filledPagesReadTheSame()
    {
        // The address is the same for both reads, so only the markup differs between them.
        const QString url = site->origin().toString() + QStringLiteral("/general_search/detail/1");
        for (int k = 0; k < 10; ++k) {
            const Lawyer &l = site->data().lawyers().at(k);
            // Each k passes a different second argument, so ten filled variants are read.
            const QString filled = SitePages::lawyerDetail(l, quint32(k + 1));
            // The filled page must come to at least 20000 bytes as UTF-8.
            QVERIFY(filled.toUtf8().size() >= 20000);
            QCOMPARE(ParseLawyerDetail(pageText(filled), url), ParseLawyerDetail(pageText(SitePages::lawyerDetail(l)), url));
            const Corporation &c = site->data().corporations().at(k);
            const QString filledCorporation = SitePages::corporationDetail(c, quint32(k + 1));
            QCOMPARE(ParseCorporationDetail(pageText(filledCorporation), url),
                     ParseCorporationDetail(pageText(SitePages::corporationDetail(c)), url));
            // Comparing row counts also checks that the filled page yields one row per office, not
            // just the same rows as the plain page.
            QCOMPARE(ParseCorporationDetail(pageText(filledCorporation), url).size(), c.offices.size());
        }
    }

    void unknownPagesAreNotFound_data()
    {
        QTest::addColumn<QString>("path");
        // The rows cover ids beyond the generated ones, an unknown path, and addresses served only
        // when a scenario option is set, which these default options leave off.
        QTest::newRow("lawyer id") << "/general_search/detail/L99999?kubun=0";
        QTest::newRow("corporation id") << "/general_search/corporate_detail/C9999?kubun=0";
        QTest::newRow("path") << "/no/such/page";
        QTest::newRow("hostile worker, without the scenario") << "/hostile-sw.js";
        QTest::newRow("hostile redirect, without the scenario") << "/hostile-bounce";
        QTest::newRow("stylesheet, without asset pages") << "/assets/site.css";
        QTest::newRow("icon, without asset pages") << "/favicon.ico";
        QTest::newRow("chatty data, without the chatty page") << "/assets/data.json";
    }
    void unknownPagesAreNotFound()
    {
        QFETCH(QString, path);
        QCOMPARE(fetch(network, address(path)).status, 404);
    }
};

QTEST_GUILESS_MAIN(TestSitePages)
#include "test_sitepages.moc"
