// "lodorin collect" as a user runs it, against the imitation site served by
// this test: whole runs, the window's file, the encoding asked for, and pages
// that try to reach out.
#include "collectprogram.h"
#include "otherhost.h"
#include "runfixture.h"
#include "runoutcomeprinting.h"
#include "sitecsv.h"
#include "wholelines.h"

#include <QApplication>

class TestCollectRuns : public QObject
{
    Q_OBJECT
private slots:
    void sameFileAsTheWindow_data();
    void sameFileAsTheWindow();
    void encodingAsGiven_data();
    void encodingAsGiven();
    void hostilePagesReachNothingElse();
};

void TestCollectRuns::sameFileAsTheWindow_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("areaScope");
    QTest::addColumn<QStringList>("areas");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fileThere"); // an earlier file at the output, which --force replaces
    QTest::newRow("lawyers over a prefecture, several result pages")
        << 0 << 0 << QStringList{"宮城県"} << QStringList{"--lawyers", "--class", "弁護士", "--area", "宮城県"} << false;
    QTest::newRow("corporations over cities, name descending")
        << 1 << 27 << QStringList{"大阪市", "堺市"}
        << QStringList{"--corporations", "--class", "弁護士法人", "--prefecture", "大阪府", "--area", "堺市",
                       "--area", "大阪市", "--sort", "4"}
        << false;
    QTest::newRow("an earlier file replaced with --force")
        << 0 << 0 << QStringList{"宮城県"} << QStringList{"--lawyers", "--class", "弁護士", "--area", "宮城県", "--force"}
        << true;
}

// The command's file equals, byte for byte, the file of the window's run with the same conditions.
void TestCollectRuns::sameFileAsTheWindow()
{
    QFETCH(int, category);
    QFETCH(int, areaScope);
    QFETCH(QStringList, areas);
    QFETCH(QStringList, arguments);
    QFETCH(bool, fileThere);
    RunFixture window(SmallSite(7));
    window.choose(category, {0}, areaScope, areas, category == 1 ? 3 : 0);
    window.dialogs.answers.enqueue(false);
    window.start();
    QCOMPARE(window.waitForEnd(), RunOutcome::Completed);
    const QByteArray expected = window.fileBytes();
    QVERIFY(expected.count("\r\n") > 2);

    CollectProgram program(window.site.origin());
    if (fileThere) {
        QFile earlier(program.path("out.csv"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(100000, 'x'));
    }
    const CollectProgram::Result result = program.collect(arguments + QStringList{"--output", program.path("out.csv")});
    QCOMPARE(result.exitCode, 0);
    QFile file(program.path("out.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    QVERIFY2(result.lines.last().startsWith(QStringLiteral("完了: %1行, 読み込めなかったページ 0件, ")
                                                .arg(expected.count("\r\n") - 1)),
             qPrintable(result.lines.last()));
}

void TestCollectRuns::encodingAsGiven_data()
{
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("no --encoding: cp932, whatever the window chose last") << QStringList{} << false;
    QTest::newRow("--encoding utf-8") << QStringList{"--encoding", "utf-8"} << true;
}

// A lawyer spelt 𠮷田: UTF-8 (after its byte-order mark) holds the name exactly,
// code page 932 as "?田". Only the command line decides: the conditions file
// says utf-8, as the window leaves it once UTF-8 was chosen there.
void TestCollectRuns::encodingAsGiven()
{
    QFETCH(QStringList, encoding);
    QFETCH(bool, utf8);
    DirectorySite site(WithVariantNames(SmallSite(7), {"宮城県"}));
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QVERIFY(QDir().mkpath(program.path("config/lodorin")));
    QFile conditions(program.path("config/lodorin/bnx.ini"));
    QVERIFY(conditions.open(QIODevice::WriteOnly));
    conditions.write("[Config]\r\nEncoding=utf-8\r\n");
    conditions.close();

    const CollectProgram::Result result = program.collect(
        QStringList{"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")} + encoding);
    QCOMPARE(result.exitCode, 0);
    const QByteArray bytes = FileBytes(program.path("out.csv"));
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
    QVERIFY(WholeLines(bytes, 14));
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    const QList<QStringList> expected = ExpectedCsvRows(site, 0, {0}, {"宮城県"});
    QCOMPARE(std::count_if(expected.cbegin(), expected.cend(),
                           [](const QStringList &row) { return row.at(4).startsWith(QStringLiteral("𠮷田　")); }),
             1);
    QCOMPARE(ReadCsvRows(bytes), utf8 ? expected : AsCodePage932Holds(expected));
}

// A directory whose detail pages try every way to a second host (127.0.0.2,
// the loopback too), then a later run against the same directory without them,
// on the same browser data: the second host gets no TCP connection and no UDP
// datagram, and both files are whole.
void TestCollectRuns::hostilePagesReachNothingElse()
{
    OtherHost other(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(other.listening());
    SiteOptions options = SmallSite(7);
    options.hostileOrigin = other.origin();
    auto hostile = std::make_unique<DirectorySite>(options);
    QVERIFY(hostile->listen());
    CollectProgram program(hostile->origin());
    const QStringList arguments{"--class", "弁護士", "--area", "宮城県", "--output"};
    const QList<QStringList> expected = ExpectedCsvRows(*hostile, 0, {0}, {"宮城県"});

    const CollectProgram::Result first = program.collect(arguments + QStringList{program.path("hostile.csv")});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(ReadCsvRows(FileBytes(program.path("hostile.csv"))), expected);

    SiteOptions clean = SmallSite(7);
    clean.port = hostile->port();
    hostile.reset();
    DirectorySite site(clean);
    QVERIFY(site.listen());
    const CollectProgram::Result later = program.collect(arguments + QStringList{program.path("later.csv")});
    QCOMPARE(later.exitCode, 0);
    QCOMPARE(ReadCsvRows(FileBytes(program.path("later.csv"))), expected);

    QCOMPARE(other.requestLines, QByteArrayList());
    QCOMPARE(other.connections, 0);
    QCOMPARE(other.datagrams, 0);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCollectRuns test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_collectruns.moc"
