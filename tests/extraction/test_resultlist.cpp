/*
 * Tests ReadResultPage on lists of lines. It takes the hit count from a count block, detail
 * addresses from entry heads, and the next-page link resolved against the page address. Most cases
 * pass lines directly; fixturePage goes through PageTextAsRead and SplitLines as a run does.
 */
#include "extraction/pagetext.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <QFile>
#include <QTest>

namespace {

// Relative next links resolve against this address; "?page=2" becomes
// ".../general_search/result?page=2".
const QUrl PageAddress(QStringLiteral("https://example.invalid/general_search/result?page=1"));

QStringList CountBlock(const QString &countLine)
{
    // The count line sits three lines below the div line.
    return {"<div class=\"sortBlockHeaderLead\">", "<p class=\"sortTitle\">検索結果</p>", "<p class=\"count\">",
            countLine, "</p>", "</div>"};
}

QStringList LawyerEntry(const QString &address)
{
    // The entry head line holds the p with class fontExLaw, and the link is on the very next line.
    return {"<p class=\"fontExLaw\">", "<a class=\"name\" href=\"" + address + "\" target=\"_blank\">山田</a>", "</p>"};
}

} // namespace

class TestResultList : public QObject
{
    Q_OBJECT

private slots:
    void hitCount_data();
    void hitCount();
    void detailAddresses_data();
    void detailAddresses();
    void nextPage_data();
    void nextPage();
    void fixturePage();
};

void TestResultList::hitCount_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("knownHitCount");
    QTest::addColumn<int>("hitCount");

    QTest::newRow("count three lines below") << CountBlock("全25件中") << 0 << 25;
    // The line two below the div is tried first, so " 全7件中 " wins over "全9件中", and its blanks are
    // trimmed.
    QTest::newRow("count two lines below")
        << QStringList{"<div class=\"sortBlockHeaderLead\">", "<p>", " 全7件中 ", "全9件中", "</div>"} << 0 << 7;
    QTest::newRow("blanks around the number") << CountBlock("全 12 件中") << 0 << 12;
    // The number must be a plain integer; "2,500" leaves the count at 0.
    QTest::newRow("not a plain integer") << CountBlock("全2,500件中") << 0 << 0;
    QTest::newRow("tags left in the count line") << CountBlock("<span>全5件中</span>") << 0 << 0;
    // Here the div has three lines after it and the count is read.
    QTest::newRow("block on the fourth-to-last line")
        << QStringList{"<div class=\"sortBlockHeaderLead\">", "", "", "全5件中"} << 0 << 5;
    // Here the div has only two lines after it, and nothing is read even though the count is two
    // lines below.
    QTest::newRow("block on the third-to-last line")
        << QStringList{"x", "<div class=\"sortBlockHeaderLead\">", "", "全5件中"} << 0 << 0;
    // A failed count leaves 0, and a later block is still tried.
    QTest::newRow("second block read while the count is 0") << CountBlock("全不明件中") + CountBlock("全5件中") << 0 << 5;
    // Once a count is found, later blocks are ignored.
    QTest::newRow("second block not read once counted") << CountBlock("全3件中") + CountBlock("全5件中") << 0 << 3;
    // A nonzero known count is returned as is, without reading the page.
    QTest::newRow("known count kept") << CountBlock("全25件中") << 40 << 40;
    QTest::newRow("other div") << QStringList{"<div class=\"sortBlock\">", "", "全5件中", "", ""} << 0 << 0;
}

void TestResultList::hitCount()
{
    QFETCH(QStringList, lines);
    QFETCH(int, knownHitCount);
    QFETCH(int, hitCount);

    QCOMPARE(ReadResultPage(lines, knownHitCount, PageAddress).hitCount, hitCount);
}

void TestResultList::detailAddresses_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("addresses");

    QTest::newRow("lawyer entries in page order")
        << LawyerEntry("https://example.invalid/d/2") + LawyerEntry("https://example.invalid/d/1")
        << QStringList{"https://example.invalid/d/2", "https://example.invalid/d/1"};
    // Both "&amp;" and "&AMP;" are decoded to "&".
    QTest::newRow("entity in the address")
        << LawyerEntry("https://example.invalid/d?a=1&amp;b=2&AMP;c=3")
        << QStringList{"https://example.invalid/d?a=1&b=2&c=3"};
    // A td with class fontExCorp also counts as an entry, and leading blanks before the link are
    // allowed.
    QTest::newRow("corporation entry")
        << QStringList{"<td class=\"fontExCorp\">", "  <a href=\"http://example.invalid/c/7\">法人</a>", "</td>"}
        << QStringList{"http://example.invalid/c/7"};
    // The class word must match exactly; "fontEx" is not an entry head.
    QTest::newRow("paragraph without class word")
        << QStringList{"<p class=\"fontEx\">", "<a href=\"https://example.invalid/d/1\">", "</p>"} << QStringList{};
    // A div with the class word is not accepted; only p and td heads count.
    QTest::newRow("div with class word")
        << QStringList{"<div class=\"fontExLaw\">", "<a href=\"https://example.invalid/d/1\">", "</div>"} << QStringList{};
    // The line right after the head must hold "http", or the entry is skipped.
    QTest::newRow("no http on the next line")
        << QStringList{"<p class=\"fontExLaw\">", "<span>非公開</span>", "<a href=\"https://example.invalid/d/1\">"}
        << QStringList{};
    // The address runs from "http" to the next quote; without a quote, nothing is taken.
    QTest::newRow("no quote after http")
        << QStringList{"<p class=\"fontExLaw\">", "https://example.invalid/d/1", "</p>"} << QStringList{};
    QTest::newRow("head on the last line")
        << QStringList{"x", "<p class=\"fontExLaw\">"} << QStringList{};
    // The second line is both the address line of the first head and a head itself, so its own
    // next line is read too.
    QTest::newRow("address line examined in turn")
        << QStringList{"<p class=\"fontExLaw\">", "<p class=\"fontExLaw\" data-x=\"https://a.invalid/1\">",
                       "<a href=\"https://a.invalid/2\">", "</p>"}
        << QStringList{"https://a.invalid/1", "https://a.invalid/2"};
}

void TestResultList::detailAddresses()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, addresses);

    QCOMPARE(ReadResultPage(lines, 0, PageAddress).detailAddresses, addresses);
}

void TestResultList::nextPage_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("next");

    // Plain page-number links without rel="next" or the right text are not taken.
    QTest::newRow("none") << QStringList{"<a href=\"?page=1\">1</a>", "<a href=\"?page=2\">2</a>"} << "";
    QTest::newRow("rel next, relative query")
        << QStringList{"<li><a href=\"?page=2\" rel=\"next\">›</a></li>"}
        << "https://example.invalid/general_search/result?page=2";
    // The rel value is split on whitespace including tabs, and single-quoted values work.
    QTest::newRow("rel among other tokens, single quotes")
        << QStringList{"<a rel='nofollow\tnext' href='/r?p=2'>›</a>"} << "https://example.invalid/r?p=2";
    QTest::newRow("text, entity in the address")
        << QStringList{"<a href=\"/general_search/result?page=3&amp;sort=name\">次へ</a>"}
        << "https://example.invalid/general_search/result?page=3&sort=name";
    // The anchor text is read without tags and trimmed of blanks.
    QTest::newRow("text inside a span, blanks around")
        << QStringList{"<a href=\"https://other.invalid/r/2\"> <span>次へ</span> </a>"} << "https://other.invalid/r/2";
    QTest::newRow("attributes over lines")
        << QStringList{"<ul><li><a class=\"next\"", "   href=\"result?page=2\"", ">次へ</a></li></ul>"}
        << "https://example.invalid/general_search/result?page=2";
    // Tag and attribute names match in any case, and "&gt;" counts as a next-link text.
    QTest::newRow("upper-case tag")
        << QStringList{"<A HREF=\"?page=4\" REL=\"NEXT\">&gt;</A>"} << "https://example.invalid/general_search/result?page=4";
    QTest::newRow("other text") << QStringList{"<a href=\"?page=2\">次へ»</a>"} << "";
    // The element name must be exactly "a".
    QTest::newRow("link element is no anchor") << QStringList{"<link rel=\"next\" href=\"?page=2\">"} << "";
    QTest::newRow("abbr is no anchor") << QStringList{"<abbr rel=\"next\" href=\"?page=2\">次へ</abbr>"} << "";
    // An anchor with no href is passed over, and the later one is taken.
    QTest::newRow("anchor without address passed over")
        << QStringList{"<a rel=\"next\">次へ</a>", "<a href=\"?page=5\">次へ</a>"}
        << "https://example.invalid/general_search/result?page=5";
    QTest::newRow("link to this page passed over") << QStringList{"<a href=\"#\">次へ</a>"} << "";
    QTest::newRow("script link passed over") << QStringList{"<a href=\"javascript:next()\">次へ</a>"} << "";
    // A ">" inside a quoted attribute value does not end the tag.
    QTest::newRow("closing bracket inside a quoted value")
        << QStringList{"<a title=\"a>b\" href=\"?page=6\">次へ</a>"}
        << "https://example.invalid/general_search/result?page=6";
}

void TestResultList::nextPage()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, next);

    // An empty expectation stands for a default, empty QUrl.
    QCOMPARE(ReadResultPage(lines, 0, PageAddress).nextPage, next.isEmpty() ? QUrl() : QUrl(next));
}

void TestResultList::fixturePage()
{
    QFile file(QStringLiteral(LODORIN_FIXTURES "/resultlist.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<QString> text = PageTextAsRead(QString::fromUtf8(file.readAll()));
    QVERIFY(text);

    const ResultPage page = ReadResultPage(SplitLines(*text), 0, PageAddress);
    QCOMPARE(page.hitCount, 25);
    // Entities in the fixture's addresses are decoded, while percent-encoding is kept as written.
    QCOMPARE(page.detailAddresses,
             (QStringList{"https://example.invalid/detail/lawyer/101?area=%E6%9D%B1&ctgr=0",
                          "https://example.invalid/detail/lawyer/102",
                          "https://example.invalid/detail/corporate/7?x=1&y=2"}));
    QCOMPARE(page.nextPage, QUrl("https://example.invalid/general_search/result?page=2&area=%E6%9D%B1"));
}

QTEST_APPLESS_MAIN(TestResultList)
#include "test_resultlist.moc"
