// Every entry of a search exactly once, and an end that says whether the file
// is whole: the real "lodorin collect", and once the window, against an
// imitation directory that redirects its detail pages, repeats its entries
// under other addresses and moves them between result pages while it is read.
#include "collectprogram.h"
#include "runfixture.h"
#include "runoutcomeprinting.h"
#include "sitecsv.h"

#include "run/acquisitionrun.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QTcpServer>
#include <QtTest>

namespace {

// Twelve lawyers, five to a result page: three pages.
const QString area = QStringLiteral("埼玉県");
const QStringList conditions{"--lawyers", "--class", "弁護士", "--area", area, "--output", "out.csv"};

// The search's entries in the directory's order, arriving and leaving ones included.
QStringList Entries(const SiteOptions &options)
{
    return DirectorySite(options).data().search(0, 0, area, QString(), QString());
}

// The lines of a site's entries of the search, by their place in that order.
QList<QStringList> RowsOf(const DirectorySite &site, const QList<int> &indexes)
{
    const QList<QStringList> all = ExpectedCsvRows(site, 0, {0}, {area});
    QList<QStringList> rows;
    for (int i : indexes)
        rows << all.at(i);
    return rows;
}

QList<int> AllBut(const QList<int> &left)
{
    QList<int> indexes;
    for (int i = 0; i < 12; ++i) {
        if (!left.contains(i))
            indexes << i;
    }
    return indexes;
}

QStringList Numbers(const QList<QStringList> &rows)
{
    QStringList numbers;
    for (const QStringList &row : rows)
        numbers << row.value(0);
    return numbers;
}

// The addresses the run could not read, as its list beside the file names them.
QStringList UnreadList(const CollectProgram &program)
{
    QFile list(program.path("out_未取得.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString DetailAddress(const DirectorySite &site, const QString &id)
{
    return site.origin().resolved(QUrl(site.detailPath(0, id))).toString();
}

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestWholeEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void eachEntryOnce_data();
    void eachEntryOnce();
    void pageMovedOnByItsScript();
    void continuedAfterTheListShifted();
    void windowSaysTheFileIsNotWhole();
};

void TestWholeEndToEnd::eachEntryOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("written");  // indexes of the search's entries, in order
    QTest::addColumn<QList<int>>("unread");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("count");       // the search's count at the end, empty when it agrees
    QTest::newRow("a detail page redirected to another entry's")
        << "redirect" << AllBut({3}) << QList<int>{3} << 11 << QString();
    QTest::newRow("result page 2 repeats page 1 under changed addresses")
        << "repeat" << AllBut({5, 6, 7, 8, 9}) << QList<int>{} << 12
        << "埼玉県・弁護士: 一覧 12件、取得 7件、重複 5件";
    // Page 1's last entry is pushed onto page 2, the arriving one is never seen.
    QTest::newRow("an entry arrives on page 1 and one leaves page 2 while page 1 is read")
        << "arrive and leave" << AllBut({1, 8}) << QList<int>{} << 12 << "埼玉県・弁護士: 一覧 11件、取得 10件、重複 1件";
    // Page 2's first entry is pulled onto page 1, already read: never seen.
    QTest::newRow("an entry leaves page 1 while it is read")
        << "leave" << AllBut({5}) << QList<int>{} << 12
        << "埼玉県・弁護士: 一覧 12件、取得 11件、一覧の件数が途中で11件に変化";
    QTest::newRow("nothing amiss") << QString() << AllBut({}) << QList<int>{} << 0 << QString();
}

// No number is written twice, the file holds every entry listed that could be
// read, every other is among the pages not read or in a count that does not
// agree, and the run ends as whole only when the counts agree.
void TestWholeEndToEnd::eachEntryOnce()
{
    QFETCH(QString, fault);
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, unread);
    QFETCH(int, code);
    QFETCH(QString, count);
    SiteOptions options = SmallSite(7);
    const QStringList entries = Entries(options);
    QCOMPARE(entries.size(), 12);
    if (fault == "redirect")
        options.detailRedirects = {entries[3] + ":" + entries[6]};
    if (fault == "repeat")
        options.repeatedEntriesPage = 2;
    if (fault == "arrive and leave" || fault == "leave") {
        options.listMovesAfter = 3;
        options.leavingEntries = {entries[fault == "leave" ? 2 : 8]};
        if (fault == "arrive and leave")
            options.arrivingEntries = {entries[1]};
    }
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    const CollectProgram::Result result = program.collect(conditions, {}, nullptr, program.path(QString()));
    const QString lines = result.lines.join(u'\n');
    QCOMPARE(result.exitCode, code);

    const QList<QStringList> rows = ReadCsvRows(FileBytes(program.path("out.csv")));
    QCOMPARE(rows, RowsOf(site, written));
    QStringList numbers = Numbers(rows);
    QCOMPARE(numbers.removeDuplicates(), 0);
    QStringList unreadAddresses;
    for (int i : unread)
        unreadAddresses << DetailAddress(site, entries[i]);
    QCOMPARE(UnreadList(program), unreadAddresses);

    const QString endLine = result.lines.value(result.lines.size() - 1);
    const QString ending = count.isEmpty() ? "完了" : "件数不一致で終了";
    QVERIFY2(endLine.startsWith(QString("%1: %2行, 読み込めなかったページ %3件, ").arg(ending).arg(rows.size()).arg(unread.size())),
             qPrintable(lines));
    if (count.isEmpty())
        QVERIFY2(!lines.contains("一覧の件数と取得した件数が合わない"), qPrintable(lines));
    else
        QVERIFY2(endLine.endsWith(", 一覧の件数と取得した件数が合わない検索（取得漏れがあるかもしれません）: " + count),
                 qPrintable(lines));
}

// A page whose own script moves to another entry's page, once loaded: that
// page is never written in another's turn. Whether the move comes before the
// page is read depends on the machine, so either end is right: the page read
// and every entry written, or the page not read and named.
void TestWholeEndToEnd::pageMovedOnByItsScript()
{
    SiteOptions options = SmallSite(7);
    const QStringList entries = Entries(options);
    options.detailScriptMoves = {entries[3] + ":" + entries[6]};
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    const CollectProgram::Result result = program.collect(conditions, {}, nullptr, program.path(QString()));
    const QList<QStringList> rows = ReadCsvRows(FileBytes(program.path("out.csv")));
    QStringList numbers = Numbers(rows);
    QCOMPARE(numbers.removeDuplicates(), 0);
    const QStringList unread = UnreadList(program);
    if (result.exitCode == 0) {
        QCOMPARE(rows, RowsOf(site, AllBut({})));
        QVERIFY(unread.isEmpty());
    } else {
        QCOMPARE(result.exitCode, 11);
        QCOMPARE(rows, RowsOf(site, AllBut({3})));
        QCOMPARE(unread, QStringList{DetailAddress(site, entries[3])});
    }
    QVERIFY2(result.lines.last().startsWith("完了: "), qPrintable(result.lines.join(u'\n')));
}

// The run ends with a page not read; while it is away two entries arrive on
// page 1 and the last entry it read before that page goes. Continued, it goes
// on where it stood by count, meets an entry its file holds again, and writes
// it no second time; the count says the file is not whole.
void TestWholeEndToEnd::continuedAfterTheListShifted()
{
    SiteOptions options = SmallSite(7);
    options.port = FreePort();
    const QStringList entries = Entries(options);
    QCOMPARE(entries.size(), 12);
    SiteOptions first = options;
    first.listMovesAfter = 1000000; // the two stay away for the whole first run
    first.arrivingEntries = {entries[1], entries[2]};
    first.refuseDetailsFrom = 4; // the fourth page read, entries[5], and its two retries
    first.refusedDetails = 3;
    std::unique_ptr<CollectProgram> program;
    {
        DirectorySite site(first);
        QVERIFY(site.listen());
        program = std::make_unique<CollectProgram>(site.origin());
        const CollectProgram::Result result = program->collect(conditions, {}, nullptr, program->path(QString()));
        QCOMPARE(result.exitCode, 11);
        QCOMPARE(UnreadList(*program), QStringList{DetailAddress(site, entries[5])});
    }
    SiteOptions back = options;
    back.edits.removed = {entries[4]};
    DirectorySite site(back);
    QVERIFY(site.listen());
    const CollectProgram::Result result =
        program->collect(conditions + QStringList{"--continue"}, {}, nullptr, program->path(QString()));
    const QString lines = result.lines.join(u'\n');
    QCOMPARE(result.exitCode, 12);
    const QList<QStringList> rows = ReadCsvRows(FileBytes(program->path("out.csv")));
    QStringList numbers = Numbers(rows);
    QCOMPARE(numbers.removeDuplicates(), 0);
    // entries[4]'s line as it was written, from the directory before it went; its address on the port used.
    QList<QStringList> expected = RowsOf(DirectorySite(options), AllBut({1, 2}));
    for (QStringList &row : expected)
        row.last().replace("http://127.0.0.1:0/", site.origin().toString() + "/");
    QCOMPARE(rows, expected);
    QVERIFY2(result.lines.last().startsWith("件数不一致で終了: 10行, 読み込めなかったページ 0件, "), qPrintable(lines));
    QVERIFY2(lines.contains("埼玉県・弁護士: 一覧 10件、取得 10件、重複 1件、一覧の件数が途中で11件に変化"), qPrintable(lines));
    QVERIFY2(lines.contains("中断の間にサイトの一覧が変わったため"), qPrintable(lines));
    QVERIFY(UnreadList(*program).isEmpty());
}

// Through the window: the status line and the end message say the file is not whole, naming the search.
void TestWholeEndToEnd::windowSaysTheFileIsNotWhole()
{
    SiteOptions options = SmallSite(7);
    options.repeatedEntriesPage = 2;
    RunFixture run(options);
    run.choose(0, {0}, 0, {area});
    QString status;
    run.dialogs.whileAsking = [&] { status = run.ui->lblStatus->text(); };
    run.dialogs.answers.enqueue(false); // do not open the file
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QCOMPARE(run.writtenRows(), RowsOf(run.site, AllBut({5, 6, 7, 8, 9})));
    QCOMPARE(status, "件数不一致で終了: 7行, 読み込めなかったページ 0件");
    QCOMPARE(run.dialogs.shown.last().text,
             "弁護士情報の取得処理は最後まで進みましたが、ファイルは完全ではありません。"
             "\n一覧の件数と取得した件数が合わない検索があります。取得漏れがあるかもしれません。"
             "\n埼玉県・弁護士: 一覧 12件、取得 7件、重複 5件"
             "\n保存先: " + run.csvPath() + "（7行）\n保存したファイルを開きますか？");
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWholeEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_whole_e2e.moc"
