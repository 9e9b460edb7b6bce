/*
 * Checks PageTextScriptResult against literal expectations. It percent-encodes the markup as UTF-8
 * inside double quotes, keeps letters, digits and the listed marks, and gives the text null for a
 * lone surrogate. It also checks that PageTextAsRead brings every fixture, and one mixed string,
 * back as the markup wrapped in double quotes.
 */
#include "extraction/pagetext.h"
#include "extraction/texthelpers.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void scriptResult_data();
    void scriptResult();
    void decodesBackToThePage_data();
    void decodesBackToThePage();
};

void TestPageText::scriptResult_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("result");

    QTest::newRow("letters and digits") << "aZ09" << "\"aZ09\"";
    QTest::newRow("unreserved marks kept") << "-_.!~*'()" << "\"-_.!~*'()\"";
    // Reserved marks pass through, but the quote, angle brackets and space are encoded, as in the
    // next row.
    QTest::newRow("reserved marks kept") << ";,/?:@&=+$#" << "\";,/?:@&=+$#\"";
    QTest::newRow("markup characters") << "<a href=\"x\">" << "\"%3Ca%20href=%22x%22%3E\"";
    QTest::newRow("percent, backslash, brackets") << "%\\[]{}|^`" << "\"%25%5C%5B%5D%7B%7D%7C%5E%60\"";
    QTest::newRow("controls") << "\r\n\t" << "\"%0D%0A%09\"";
    QTest::newRow("two-byte character") << "é" << "\"%C3%A9\"";
    QTest::newRow("three-byte character") << "弁" << "\"%E5%BC%81\"";
    // The pair is encoded as one four-byte UTF-8 sequence, not as two separate code units.
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600") << "\"%F0%9F%98%80\"";
    // An unpaired high surrogate cannot be encoded, so the result is the text null without quotes.
    QTest::newRow("lone surrogate throws") << "a" + QString(QChar(0xD800)) << "null";
    QTest::newRow("empty") << "" << "\"\"";
}

void TestPageText::scriptResult()
{
    QFETCH(QString, markup);
    QFETCH(QString, result);

    QCOMPARE(PageTextScriptResult(markup), result);
}

void TestPageText::decodesBackToThePage_data()
{
    QTest::addColumn<QString>("markup");

    const QDir fixtures(QStringLiteral(LODORIN_FIXTURES));
    // Each fixture file becomes one row, named after the file in name order, so adding a fixture
    // adds a case.
    for (const QString &name : fixtures.entryList({"*.html"}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(name)) << QString::fromUtf8(file.readAll());
    }
    // This mixes an entity-like "&", a percent sign, a plus sign, a character outside the BMP, a
    // backslash and CRLF.
    QTest::newRow("every kind of character") << QStringLiteral("<p title=\"a&b\">100% + 〒\U0001F600\\</p>\r\n");
}

void TestPageText::decodesBackToThePage()
{
    QFETCH(QString, markup);

    const std::optional<QString> text = PageTextAsRead(markup);
    QVERIFY(text);
    QCOMPARE(*text, u'"' + markup + u'"');
}

QTEST_APPLESS_MAIN(TestPageText)
#include "test_pagetext.moc"
