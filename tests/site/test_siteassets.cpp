// Pages that bring stylesheets, fonts, images and scripts, and the page that
// asks for more and more of its own.
#include "sitereading.h"
#include "siteassets.h"
#include "sitepages.h"

#include "extraction/detailreaders.h"
#include "extraction/resultlist.h"

#include <QTest>

namespace {

// Everything the program's readers take from a page, the page's own origin left out.
QStringList readByTheProgram(const QString &markup)
{
    // Uses the page's readable text rather than raw markup, so the detail and result-list readers
    // see what the program's own readers would.
    const QString text = pageText(markup);
    // A fixed address replaces each site's real origin, so two sites on different ports yield
    // equal lists for the same page.
    const QString address = QStringLiteral("http://127.0.0.1/page");
    // Lawyer fields come first, then each corporation office is appended flat, so any change in
    // count or order shows up as a mismatch.
    QStringList read = ParseLawyerDetail(text, address);
    for (const QStringList &office : ParseCorporationDetail(text, address))
        read += office;
    // Page-kind, challenge and search-field checks are added as "0"/"1" strings, so both pages
    // must also agree on these flags.
    read << QString::number(IsLawyerDetailPage(text)) << QString::number(IsCorporationDetailPage(text))
         << QString::number(isChallenge(markup)) << QString::number(hasSearchField(markup));
    // The result list is read against the fixed address, so its hit count, next page and detail
    // links depend only on the page's content.
    const ResultPage list = ReadResultPage(SplitLines(text), 0, QUrl(address));
    read << QString::number(list.hitCount) << list.nextPage.toString();
    for (const QString &detail : list.detailAddresses)
        read << QUrl(detail).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    return read;
}

} // namespace

// Checks that the asset-linking pages read the same as plain ones, that each asset answers with
// its type and no caching, and that the chatty detail page only adds its request block before
// </body>.
class TestSiteAssets : public QObject
{
    Q_OBJECT

private:
    // One network manager is shared by every fetch in every test function.
    QNetworkAccessManager network;

private slots:
    // Every page in the frame links the assets, head and body, and reads as it did without them.
    void assetPagesLinkTheirAssets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("challenged");
        QTest::addColumn<int>("status");
        // Built from smallSite()'s seed and counts, the same values the sites in the test start
        // from, so detailPathOf gives paths those sites serve.
        const SiteData data = SiteData::generate(smallSite().seed, smallSite().lawyers, smallSite().corporations);
        QTest::newRow("top") << "/" << false << 200;
        QTest::newRow("lawyer search form") << "/general_search" << false << 200;
        QTest::newRow("corporation search form") << "/general_search/corporate_top" << false << 200;
        // Same path as the lawyer search form; only the challenged flag differs, and it turns on
        // challengeFirst.
        QTest::newRow("challenge") << "/general_search" << true << 200;
        QTest::newRow("lawyer result list") << everyone(0) + "&page=2" << false << 200;
        QTest::newRow("corporation result list") << everyone(1) << false << 200;
        QTest::newRow("lawyer detail") << detailPathOf(data, 0, "L00003") << false << 200;
        QTest::newRow("corporation detail") << detailPathOf(data, 1, "C0003") << false << 200;
        // L00005 and L00006 match the notDetailPage and failingDetail options set in the test, so
        // the first gives a maintenance page and the second a 500.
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
        // Set to 1 only for the challenge row, so the other rows get their normal pages.
        options.challengeFirst = challenged ? 1 : 0;
        options.notDetailPage = QStringLiteral("L00005");
        options.failingDetail = QStringLiteral("L00006");
        // Both sites share every option except assetPages, so any difference between their pages
        // comes from the assets alone.
        DirectorySite plainSite(options);
        options.assetPages = true;
        DirectorySite assetSite(options);
        QVERIFY(plainSite.listen() && assetSite.listen());
        const Fetched plain = fetch(network, QUrl(plainSite.origin().toString() + path));
        const Fetched page = fetch(network, QUrl(assetSite.origin().toString() + path));
        QCOMPARE(plain.status, status);
        QCOMPARE(page.status, status);
        // The plain site must link nothing under /assets/, otherwise the comparison would not
        // isolate the asset additions.
        QVERIFY(!plain.body.contains(QStringLiteral("/assets/")));

        const qsizetype headEnd = page.body.indexOf(QStringLiteral("</head>"));
        // The head is everything before </head> and the body runs from "<body" on, so each link is
        // looked for only in the part it belongs to.
        const QString head = page.body.left(headEnd), body = page.body.mid(page.body.indexOf(QStringLiteral("<body")));
        for (const char *line : {"<link rel=\"stylesheet\" href=\"/assets/site.css\">", "<script src=\"/assets/site.js\"></script>",
                                 "<link rel=\"icon\" href=\"/assets/favicon.ico\">", "<link rel=\"prefetch\" href=\"/assets/next.html\">"})
            QVERIFY2(head.contains(QLatin1String(line)), line);
        QVERIFY(body.contains(QStringLiteral("<img src=\"/assets/logo.png\" alt=\"\">")));
        // Exactly one icon link, so the asset version adds none beside an icon link the page
        // already has.
        QCOMPARE(page.body.count(QStringLiteral("rel=\"icon\"")), 1);
        // Added links, scripts and images must leave every reader result unchanged, for example
        // hit count, next page and page-kind flags.
        QCOMPARE(readByTheProgram(page.body), readByTheProgram(plain.body));
    }

    // The assets answer with their types, never to be cached, and the site logs each request.
    void assetsAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArrayList>("names");
        // The length is passed explicitly because the bytes contain zeros that would end a C
        // string early.
        const QByteArray pngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\1\0\0\0\1", 24); // a 1×1 image
        const QByteArray icoStart("\0\0\1\0\1\0\1\1", 8); // an icon, one image, 1×1
        const QByteArray html = "text/html; charset=utf-8";
        QTest::newRow("stylesheet") << "/assets/site.css" << QByteArray("text/css; charset=utf-8") << QByteArray("@font-face {")
                                    << QByteArrayList{"src: url(\"/assets/site.woff2\") format(\"woff2\");",
                                                      "body {\n  font-family: \"LodorinSite\", sans-serif;",
                                                      "url(\"/assets/back.png\")"};
        QTest::newRow("script") << "/assets/site.js" << QByteArray("text/javascript; charset=utf-8")
                                << QByteArray("window.siteAssetsLoaded = true;\n") << QByteArrayList{};
        QTest::newRow("icon") << "/assets/favicon.ico" << QByteArray("image/x-icon") << icoStart << QByteArrayList{};
        // The icon is also served at the root path with the same type and bytes.
        QTest::newRow("icon at the root") << "/favicon.ico" << QByteArray("image/x-icon") << icoStart << QByteArrayList{};
        QTest::newRow("logo") << "/assets/logo.png" << QByteArray("image/png") << pngStart << QByteArrayList{};
        QTest::newRow("background") << "/assets/back.png" << QByteArray("image/png") << pngStart << QByteArrayList{};
        QTest::newRow("font") << "/assets/site.woff2" << QByteArray("font/woff2") << QByteArray("wOF2") << QByteArrayList{};
        QTest::newRow("prefetched page") << "/assets/next.html" << html << QByteArray("<!DOCTYPE html>") << QByteArrayList{"</html>"};
        QTest::newRow("chatty page's data") << "/assets/data.json" << QByteArray("application/json") << QByteArray("{") << QByteArrayList{};
        // The query "?n=3" is part of the request, but the logged path drops it.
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
        // Enables the chatty entry, so that the data.json and frame.html rows are served.
        options.chattyDetail = QStringLiteral("L00003");
        DirectorySite assetSite(options);
        QVERIFY(assetSite.listen());
        const Fetched asset = fetch(network, QUrl(assetSite.origin().toString() + path));
        QCOMPARE(asset.status, 200);
        QCOMPARE(asset.header("Content-Type"), contentType);
        // Every asset must be sent with "no-store", so each load reaches the site again and gets
        // logged.
        QCOMPARE(asset.header("Cache-Control"), QByteArray("no-store"));
        QVERIFY(asset.bytes.startsWith(start));
        for (const QByteArray &name : names)
            QVERIFY2(asset.bytes.contains(name), name);
        // Only the asset fetch itself is logged, and its path without the query, so
        // "/assets/frame.html?n=3" must log as "/assets/frame.html".
        QCOMPARE(assetSite.requests().size(), 1);
        QCOMPARE(assetSite.requests()[0].path, QUrl(path).path());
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
        // The exact block the site inserts, used both to locate it and to remove it.
        const QString additions = SiteAssets::chattyRequests();
        // The block must sit directly before </body>, not anywhere else in the page.
        QVERIFY(page.body.contains(additions + QStringLiteral("</body>")));
        for (const char *part : {"<iframe id=\"chattyFrame\"", "var fetches = 30, frameLoads = 20;",
                                 "fetch('/assets/data.json?n=' + n)", "location.replace('/assets/frame.html?n=' + n)"})
            QVERIFY2(additions.contains(QLatin1String(part)), part);
        const QString plain = mode == 0 ? SitePages::lawyerDetail(*chatty.data().lawyer(id))
                                        : SitePages::corporationDetail(*chatty.data().corporation(id));
        // Removing the block must leave exactly the page SitePages builds for that entry, so
        // nothing else is altered.
        QCOMPARE(QString(page.body).remove(additions), plain);
        QCOMPARE(readByTheProgram(page.body), readByTheProgram(plain));

        // A neighbouring entry must not get the block, so only the configured id is chatty.
        const QString other = mode == 0 ? QStringLiteral("L00004") : QStringLiteral("C0004");
        QVERIFY(!fetch(network, QUrl(chatty.origin().toString() + chatty.detailPath(mode, other))).body.contains(additions));
    }
};

// Runs the tests with a non-GUI application object, which the network fetches need for their event
// loop.
QTEST_GUILESS_MAIN(TestSiteAssets)
#include "test_siteassets.moc"
