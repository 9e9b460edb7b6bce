/*
 * Runs the page-check tool as a separate process and compares its standard output with lines built
 * in-process from the same readers and CsvLine. The tool and the library must therefore agree line
 * for line. The tool's path and the fixtures directory come from build macros. Exit codes are
 * checked too: 0 with empty standard error on success, 2 with a usage message on bad arguments,
 * and 1 when the page file cannot be opened.
 */
#include "extraction/csvoutput.h"
#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// The expected output uses this address when the tool gets no third argument, so those cases pass
// only if the tool uses the same default.
const QString DefaultAddress = QStringLiteral("https://example.invalid/detail");

QString FixturePath(const QString &name)
{
    return QStringLiteral(LODORIN_FIXTURES "/") + name;
}

QString PageTextOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // An unopenable file or a failed decode both give an empty string.
    return PageTextAsRead(QString::fromUtf8(file.readAll())).value_or(QString());
}

struct Run
{
    // The value stays -1 when the process crashes or does not finish, so every exit-code
    // comparison then fails.
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(LODORIN_PAGECHECK), arguments);
    Run run;
    // The wait is up to 60000 ms (one minute). A timeout or an abnormal exit returns the default
    // Run.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What the program itself takes from the page, one entry per printed line.
QStringList ProgramLines(const QString &kind, const QString &pageText, const QString &address)
{
    // "lawyer" gives one CSV line and "corporation" gives one line per office row. Any other kind
    // is read as a result list, matching the kinds the tool accepts.
    if (kind == u"lawyer")
        return {CsvLine(ParseLawyerDetail(pageText, address))};
    QStringList lines;
    if (kind == u"corporation") {
        for (const QStringList &row : ParseCorporationDetail(pageText, address))
            lines.append(CsvLine(row));
        return lines;
    }
    // A known hit count of 0 makes ReadResultPage take the count from the page.
    const ResultPage page = ReadResultPage(SplitLines(pageText), 0, QUrl(address));
    lines.append(QString::number(page.hitCount));
    lines.append(page.detailAddresses);
    // The "next: " line is printed only when a next page was found, using the fully encoded form
    // of the address.
    if (!page.nextPage.isEmpty())
        lines.append("next: " + page.nextPage.toString(QUrl::FullyEncoded));
    return lines;
}

} // namespace

class TestPageCheck : public QObject
{
    Q_OBJECT

private slots:
    void printsTheProgramsLines_data();
    void printsTheProgramsLines();
    void usageErrors_data();
    void usageErrors();
    void unreadableFile();
};

void TestPageCheck::printsTheProgramsLines_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("lineCount");

    // An empty address means no third argument is passed.
    QTest::newRow("lawyer, default address") << "lawyer" << "lawyer.html" << "" << 1;
    QTest::newRow("lawyer, address with query") << "lawyer" << "lawyer.html" << "https://x.invalid/d/9?id=9" << 1;
    QTest::newRow("corporation") << "corporation" << "corporation.html" << "https://x.invalid/c/7" << 3;
    // The five lines are the hit count, three detail addresses and the "next: " line.
    QTest::newRow("result list") << "list" << "resultlist.html" << "https://example.invalid/general_search/result?page=1"
                                 << 5;
}

void TestPageCheck::printsTheProgramsLines()
{
    QFETCH(QString, kind);
    QFETCH(QString, fixture);
    QFETCH(QString, address);
    QFETCH(int, lineCount);

    QStringList arguments{kind, FixturePath(fixture)};
    if (!address.isEmpty())
        arguments.append(address);
    const Run run = RunTool(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());

    const QStringList expected = ProgramLines(kind, PageTextOf(FixturePath(fixture)),
                                              address.isEmpty() ? DefaultAddress : address);
    // The line count guards against both sides agreeing on wrong output, such as no lines at all.
    QCOMPARE(expected.size(), lineCount);
    // Every line, including the last, ends with '\n'.
    QCOMPARE(run.out, expected.join(u'\n') + u'\n');
}

void TestPageCheck::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no file") << QStringList{"lawyer"};
    QTest::newRow("unknown kind") << QStringList{"office", FixturePath("lawyer.html")};
    // Four arguments are one too many: kind, file and address are the most the tool takes.
    QTest::newRow("too many") << QStringList{"list", FixturePath("resultlist.html"), "https://a.invalid/", "x"};
}

void TestPageCheck::usageErrors()
{
    QFETCH(QStringList, arguments);

    const Run run = RunTool(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY(run.err.startsWith(QStringLiteral("使い方: lodorin-pagecheck")));
}

void TestPageCheck::unreadableFile()
{
    const Run run = RunTool({"lawyer", FixturePath("missing.html")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY(run.err.contains(QStringLiteral("ファイルを読み込めませんでした")));
}

QTEST_GUILESS_MAIN(TestPageCheck)
#include "test_pagecheck.moc"
