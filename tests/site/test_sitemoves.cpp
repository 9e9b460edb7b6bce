// Entries that lead on to others, and result lists that repeat or shift while read.
#include "sitereading.h"
#include "sitepages.h"

#include "extraction/resultlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// The script a page moves on with, and the address it names (a JSON string in it).
QRegularExpressionMatch scriptMove(const QString &markup)
{
    // Compiled once and shared by every call; it matches only the whole script block, with a 100
    // ms timer that calls location.replace on one quoted string. Group 1 captures that string
    // literal with its quotes. Because [^\n]* cannot cross a line break, the match fails if the
    // address was written with a raw newline.
    static const QRegularExpression move(
        QStringLiteral("<script>\\n  setTimeout\\(function \\(\\) \\{ location\\.replace\\((\"[^\\n]*\")\\); \\}, 100\\);\\n</script>\\n"));
    // The match is not anchored, so it finds the first such block anywhere in the markup; callers
    // check where it sits through capturedStart and capturedEnd.
    return move.match(markup);
}

// Turns the captured literal back into the address it names.
QString scriptMoveTarget(const QRegularExpressionMatch &move)
{
    // The literal is wrapped in brackets so the JSON parser reads it as the single element of an
    // array, which undoes its escapes. If the literal is not valid JSON the array is empty, at(0)
    // is an undefined value and the result is an empty string, so a comparison fails instead of
    // crashing.
    return QJsonDocument::fromJson('[' + move.captured(1).toUtf8() + ']').array().at(0).toString();
}

// The hit count and the entry ids of a search's first pages, as the program's reader gets them.
std::pair<int, QStringList> readPages(QNetworkAccessManager &network, const QUrl &first, int pages)
{
    // The count read so far goes back into each ReadResultPage call, starting from 0.
    int hitCount = 0;
    QStringList ids;
    QUrl page = first;
    // Stops after the given number of pages, or earlier once a page has no next link, which leaves
    // page invalid.
    for (int p = 0; p < pages && page.isValid(); ++p) {
        const ResultPage read = ReadResultPage(SplitLines(pageText(fetch(network, page).body)), hitCount, page);
        hitCount = read.hitCount;
        for (const QString &address : read.detailAddresses)
            ids.append(QUrl(address).path().section(u'/', 3));
        page = read.nextPage;
    }
    return {hitCount, ids};
}

} // namespace

class TestSiteMoves : public QObject
{
    Q_OBJECT

private:
    // One manager serves every row of every test in this class.
    QNetworkAccessManager network;

    // Rows: the mode, the entry whose page leads on, and the entry it leads to.
    static void leadingOnRows()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Mode 0 is the lawyer list and 1 the corporation list, the same mode argument that
        // detailPath takes.
        QTest::newRow("lawyer") << 0 << "L00012" << "L00013";
        QTest::newRow("corporation") << 1 << "C0003" << "C0008";
    }

private slots:
    // The redirect names the other entry's page exactly as the result list links it.
    void detailRedirectsToAnotherEntry_data() { leadingOnRows(); }
    void detailRedirectsToAnotherEntry()
    {
        QFETCH(int, mode);
        QFETCH(QString, from);
        QFETCH(QString, to);
        SiteOptions options = smallSite();
        // Pairs are written "from:to". An unrelated pair comes first, so the row's redirect has to
        // be picked out from among several.
        options.detailRedirects = {QStringLiteral("L00001:L00002"), from + u':' + to};
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        const QString origin = faulty.origin().toString();
        // The Location must be the absolute address, origin plus detailPath, exactly as a result
        // list links the target.
        const Fetched redirect = fetch(network, QUrl(origin + faulty.detailPath(mode, from)), 10000, false);
        QCOMPARE(redirect.status, 302);
        QCOMPARE(redirect.location, (origin + faulty.detailPath(mode, to)).toUtf8());
        // The target itself is served normally, so the redirect leads to a real page and not into
        // a second hop.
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
        // Uses the same "from:to" form as the redirect option.
        options.detailScriptMoves = {from + u':' + to};
        DirectorySite faulty(options);
        QVERIFY(faulty.listen());
        const QString origin = faulty.origin().toString();
        const Fetched page = fetch(network, QUrl(origin + faulty.detailPath(mode, from)));
        QCOMPARE(page.status, 200);
        const QRegularExpressionMatch move = scriptMove(page.body);
        QVERIFY(move.hasMatch());
        QCOMPARE(scriptMoveTarget(move), origin + faulty.detailPath(mode, to));
        // The script must end exactly where </body> starts.
        QCOMPARE(page.body.indexOf(QStringLiteral("</body>")), move.capturedEnd());
        // With the script span cut out, the page must equal the entry's own rendering, so the
        // script is the only thing added to it.
        QString withoutScript = page.body;
        withoutScript.remove(move.capturedStart(), move.capturedLength());
        QCOMPARE(withoutScript, mode == 0 ? SitePages::lawyerDetail(*faulty.data().lawyer(from))
                                          : SitePages::corporationDetail(*faulty.data().corporation(from)));
    }

    // Whatever the address holds, the script names it as one string and stays one script.
    void scriptMoveQuotesItsAddress_data()
    {
        // The rows cover a plain address, one with quotes and a backslash that need JSON escapes,
        // one with its own closing script tag that would end the script early if written raw, and
        // one with a raw line break that the pattern forbids.
        QTest::addColumn<QString>("address");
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
        // The match must cover the whole output, so nothing is emitted outside the one block.
        QCOMPARE(move.captured(), script);
        // A single "</script" means the address's own tag was escaped rather than written raw.
        QCOMPARE(script.count(QStringLiteral("</script")), 1);
        QCOMPARE(scriptMoveTarget(move), address);
    }

    // Page N lists page N-1's entries, each address with from=listN more; count and pager stay page N's.
    void repeatedEntries_data()
    {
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
        // Four entries to a page keeps the pages small, so page 3 exists for both lists.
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
        // Each page is read on its own, so each read starts from a hit count of 0.
        const ResultPage earlierRead = ReadResultPage(SplitLines(pageText(earlier.body)), 0, earlierUrl);
        const ResultPage repeatedRead = ReadResultPage(SplitLines(pageText(repeated.body)), 0, repeatedUrl);

        // This full order, for all three classes with no area or sort, is what both list pages are
        // compared against.
        const QStringList ids = faulty.data().search(mode, QList<int>{0, 1, 2}, QString(), QString(), QString());
        QStringList expected, changed;
        // These are page N-1's four entries. For page 3, mid(4, 4) takes ids 4 to 7, which is page
        // 2's slice.
        for (const QString &id : ids.mid((page - 2) * 4, 4)) {
            expected.append(origin + faulty.detailPath(mode, id));
            // The suffix is appended with '&' because detailPath already carries a query. On page
            // 3 the suffix is "&from=list3".
            changed.append(expected.last() + QStringLiteral("&from=list%1").arg(page));
        }
        QCOMPARE(earlierRead.detailAddresses, expected);
        QCOMPARE(repeatedRead.detailAddresses, changed);

        // The hit count still gives the full total, not the size of the repeated slice.
        QCOMPARE(repeatedRead.hitCount, ids.size());
        // The last position shown on page N. For page 3 with four to a page, the page shows 9 to
        // min(total, 12).
        const int last = std::min<int>(int(ids.size()), page * 4);
        // The range text and the current pager item still give page N's own numbers, even though
        // its entries are page N-1's.
        QVERIFY(repeated.body.contains(QStringLiteral("%1～%2件を表示").arg((page - 1) * 4 + 1).arg(last)));
        QVERIFY(repeated.body.contains(QStringLiteral("<li class=\"current\"><span>%1</span></li>").arg(page)));
        // A next link is expected only when hits remain beyond page N. On the last page the reader
        // must return an invalid QUrl.
        QCOMPARE(repeatedRead.nextPage, last < ids.size() ? QUrl(list + QString::number(page + 1)) : QUrl());
    }

    // Rows place the moving entries in the full result order; four to a page, two pages read.
    void listMovesWhileRead_data()
    {
        // movesAfter is how many detail fetches it takes to move the list (0 means the list never
        // moves). arriving and leaving are positions in the full lawyer order.
        QTest::addColumn<int>("movesAfter");
        QTest::addColumn<QList<int>>("arriving");
        QTest::addColumn<QList<int>>("leaving");
        // On arrival page 1's last entry moves onto page 2.
        QTest::newRow("an entry arrives on page 1") << 2 << QList<int>{0} << QList<int>{};
        // With position 1 gone, the entries after it shift up, so page 2's first entry moves onto
        // page 1.
        QTest::newRow("an entry leaves page 1") << 2 << QList<int>{} << QList<int>{1};
        // The change comes only after the third detail fetch: position 5 on page 2 appears and
        // position 2 on page 1 goes.
        QTest::newRow("one arrives on page 2, one leaves page 1") << 3 << QList<int>{5} << QList<int>{2};
        // With movesAfter 0, both lists stay empty below, so before and after are both the
        // unchanged list.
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
        // The same seed and counts generate the same data here, which gives the order needed to
        // name the moving entries before the site is built.
        const QStringList all = SiteData::generate(options.seed, options.lawyers, options.corporations)
                                    .search(0, QList<int>{0, 1, 2}, QString(), QString(), QString());
        for (int i : arriving)
            options.arrivingEntries.append(all[i]);
        for (int i : leaving)
            options.leavingEntries.append(all[i]);
        DirectorySite moving(options);
        QVERIFY(moving.listen());
        const QUrl list(moving.origin().toString() + everyone(0));
        // Gives the total and the first eight ids (two pages of four) of the list with some ids
        // removed, in the same shape readPages returns.
        const auto listedWithout = [&all](const QStringList &absent) {
            QStringList kept = all;
            kept.removeIf([&absent](const QString &id) { return absent.contains(id); });
            return std::pair{int(kept.size()), kept.mid(0, 8)};
        };
        // Before the move the arriving entries are absent; after it the leaving ones are gone and
        // the arriving ones listed.
        const auto before = listedWithout(movesAfter > 0 ? options.arrivingEntries : QStringList());
        const auto after = listedWithout(movesAfter > 0 ? options.leavingEntries : QStringList());

        // The moving entries' own detail pages answer all along; the one that makes movesAfter moves the list.
        const QStringList movingIds = options.arrivingEntries + options.leavingEntries;
        // Before any detail fetch, the list reads as it was before the move.
        QCOMPARE(readPages(network, list, 2), before);
        // The loop runs at least once, so the row that never moves still fetches one detail page.
        for (int n = 1; n <= std::max(movesAfter, 1); ++n) {
            // Ids are picked cyclically. With movesAfter 3 and movingIds [all[5], all[2]], fetches
            // 1, 2 and 3 take all[2], all[5] and all[2].
            const QString id = movingIds[n % movingIds.size()];
            QCOMPARE(fetch(network, QUrl(moving.origin().toString() + moving.detailPath(0, id))).status, 200);
            // The list stays as before while n < movesAfter and switches once fetch n reaches
            // movesAfter. With movesAfter 0, after is compared from the first fetch, and it equals
            // before.
            QCOMPARE(readPages(network, list, 2), n < movesAfter ? before : after);
        }
    }
};

// Runs the tests with a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(TestSiteMoves)
#include "test_sitemoves.moc"
