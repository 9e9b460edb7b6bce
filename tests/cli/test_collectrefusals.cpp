// What "lodorin collect" refuses, or the system refuses it: options, outputs it
// must not write, a full disk and the like, a second program.
#include "collectprogram.h"
#include "runfixture.h"
#include "smallfilesystem.h"

#include <QApplication>

// A QtTest suite: each private slot runs as a test function, and each slot ending in _data
// supplies the rows that QFETCH reads in the slot of the same name.
class TestCollectRefusals : public QObject
{
    Q_OBJECT
private slots:
    void badOptions_data();
    void badOptions();
    void outputRefusedBeforeAnything_data();
    void outputRefusedBeforeAnything();
    void systemRefusalsSaidInJapanese_data();
    void systemRefusalsSaidInJapanese();
    void oneProgramAtATime_data();
    void oneProgramAtATime();
};

void TestCollectRefusals::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Appended to most rows; badOptions swaps the bare "out.csv" for a path inside the program's
    // folder, so the check that no file appears looks where a write would land.
    const QStringList output{"--output", "out.csv"};
    QTest::newRow("unknown class") << QStringList{"--class", "裁判官", "--area", "東京都"} + output
                                   << "--class の値「裁判官」は使えません。使える値: 弁護士、外国法事務弁護士、沖縄特別会員";
    QTest::newRow("class of the other mode") << QStringList{"--corporations", "--class", "弁護士", "--area", "東京都"} + output
                                             << "--class の値「弁護士」は使えません。使える値: 弁護士法人、外国法事務弁護士法人、弁護士共同法人";
    QTest::newRow("no class") << QStringList{"--area", "東京都"} + output
                              << "会員区分が指定されていません。--class で指定してください。使える値: 弁護士、外国法事務弁護士、沖縄特別会員";
    // Only the first prefectures are given, because badOptions checks the line with startsWith and
    // the list of usable values goes on.
    QTest::newRow("unknown area") << QStringList{"--class", "弁護士", "--area", "東京"} + output
                                  << "--area の値「東京」は使えません。使える値: 北海道、青森県、";
    QTest::newRow("city without its prefecture") << QStringList{"--class", "弁護士", "--area", "新宿区"} + output
                                                 << "--area の値「新宿区」は使えません。";
    QTest::newRow("unknown prefecture") << QStringList{"--class", "弁護士", "--prefecture", "東京", "--area", "新宿区"} + output
                                        << "--prefecture の値「東京」は使えません。";
    QTest::newRow("no area") << QStringList{"--class", "弁護士"} + output << "地域が指定されていません。";
    QTest::newRow("sort out of range") << QStringList{"--class", "弁護士", "--area", "東京都", "--sort", "7"} + output
                                       << "--sort の値「7」は使えません。1〜6 の数で指定してください";
    QTest::newRow("start not a number") << QStringList{"--class", "弁護士", "--area", "東京都", "--start", "abc"} + output
                                        << "--start の値「abc」は使えません。";
    // The one row without --output, so "out.csv" is never replaced in it and the program must
    // refuse before touching any path.
    QTest::newRow("no output") << QStringList{"--class", "弁護士", "--area", "東京都"}
                               << "--output で保存先の CSV ファイルを指定してください。";
    QTest::newRow("both modes") << QStringList{"--lawyers", "--corporations", "--class", "弁護士", "--area", "東京都"} + output
                                << "--lawyers と --corporations は同時に指定できません。";
    QTest::newRow("unknown option") << QStringList{"--fast"} + output << "不明なオプションです: --fast";
    QTest::newRow("unknown encoding") << QStringList{"--class", "弁護士", "--area", "東京都", "--encoding", "shift_jis"} + output
                                      << "--encoding の値「shift_jis」は使えません。使える値: cp932（既定）、utf-8";
    // The only row with --continue, and so the only one that badOptions expects to end with 66
    // instead of 64.
    QTest::newRow("nothing to continue") << QStringList{"--class", "弁護士", "--area", "東京都", "--continue"} + output
                                         << "この条件で中断した取得の記録がないため、続きから取得できません。";
}

// One Japanese line naming the problem, exit 64 (66 with nothing to continue), nothing written.
void TestCollectRefusals::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // No DirectorySite is started: every row has to be refused from its arguments alone, before
    // any page is asked for.
    CollectProgram program(QUrl("http://127.0.0.1:9"));
    // The anchored pattern replaces only an argument that is exactly "out.csv", leaving values
    // like "弁護士" untouched.
    arguments.replaceInStrings(QRegularExpression("^out.csv$"), program.path("out.csv"));
    const CollectProgram::Result result = program.collect(arguments);
    QCOMPARE(result.exitCode, arguments.contains("--continue") ? 66 : 64);
    QCOMPARE(result.lines.size(), 1);
    QVERIFY2(result.lines.first().startsWith(message), qPrintable(result.lines.first()));
    QVERIFY(!QFile::exists(program.path("out.csv")));
    // A refused command must not make the folder of interrupted-run records either, not just the
    // output file.
    QVERIFY(!QFile::exists(program.path("config/lodorin/progress")));
}

void TestCollectRefusals::outputRefusedBeforeAnything_data()
{
    QTest::addColumn<QString>("output");   // relative to the program's folder, where it runs
    QTest::addColumn<QString>("folder");   // made there first
    QTest::addColumn<QString>("file");     // written there first
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");  // %1: the program's folder
    // Both rows' arg("%1", name) fill %2 with the name and put "%1" back in place of %1, so
    // "results" gives ".../%1/results ..." and the test fills the folder later.
    const QString isFolder = QStringLiteral("指定された保存先はフォルダーのため、ファイルとして保存できません。 %1/%2"
                                            " --output には保存先の CSV ファイルの名前を指定してください（例: %1/%2/弁護士リスト.csv）。");
    QTest::newRow("an existing folder") << "results" << "results" << QString() << 64 << isFolder.arg("%1", "results");
    QTest::newRow("a folder named x.csv") << "x.csv" << "x.csv" << QString() << 64 << isFolder.arg("%1", "x.csv");
    // The program adds .csv to a name without it, so "x" meets the folder x.csv and is refused as
    // a folder, naming x.csv.
    QTest::newRow("a folder named x.csv, given as x") << "x" << "x.csv" << QString() << 64 << isFolder.arg("%1", "x.csv");
    // The trailing slash marks a folder that does not exist yet; the message names it as "new",
    // and nothing called new may be made.
    QTest::newRow("a path ending in /") << "new/" << QString() << QString() << 64 << isFolder.arg("%1", "new");
    QTest::newRow("an existing file") << "out.csv" << QString() << "out.csv" << 73
                                      << "%1/out.csv は既にあります。置き換えるには --force を付けて実行してください。";
    // The expected line shows the escape byte as the four characters \x1b, so the name is printed
    // without the raw control character reaching the terminal.
    QTest::newRow("an existing file named with an escape")
        << "a\x1b]0;b.csv" << QString() << "a\x1b]0;b.csv" << 73
        << "%1/a\\x1b]0;b.csv は既にあります。置き換えるには --force を付けて実行してください。";
    QTest::newRow("an existing file, given without .csv")
        << "out" << QString() << "out.csv" << 73 << "%1/out.csv は既にあります。置き換えるには --force を付けて実行してください。";
}

// A folder is no file to write, and a file there is replaced only when --force
// says so: one line says why, and nothing is written, made or hidden anywhere.
void TestCollectRefusals::outputRefusedBeforeAnything()
{
    QFETCH(QString, output);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, message);
    CollectProgram program(QUrl("http://127.0.0.1:9"));
    if (!folder.isEmpty())
        QVERIFY(QDir(program.path(QString())).mkdir(folder));
    const QByteArray earlier = "earlier contents\r\n";
    if (!file.isEmpty()) {
        QFile existing(program.path(file));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(earlier);
    }
    // Hidden entries are listed too, so a temporary or hidden file left by the refused run would
    // make the later comparison fail.
    const QStringList before = QDir(program.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The program's folder is passed as the working directory, which is what makes a relative
    // --output such as "out" resolve there.
    const CollectProgram::Result result = program.collect(
        {"--class", "弁護士", "--area", "宮城県", "--output", output}, {}, nullptr, program.path(QString()));
    QCOMPARE(result.exitCode, code);
    // The folder path is cleaned before filling %1, so it matches the path the program prints in
    // its message.
    QCOMPARE(result.lines, QStringList{message.arg(QDir::cleanPath(program.path(QString())))});
    QCOMPARE(QDir(program.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // A folder given as the output must stay empty as well: nothing may be written inside it.
    if (!folder.isEmpty())
        QVERIFY(QDir(program.path(folder)).isEmpty());
    if (!file.isEmpty())
        QCOMPARE(FileBytes(program.path(file)), earlier);
}

void TestCollectRefusals::systemRefusalsSaidInJapanese_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << "full" << "ディスクの空きがありません";
    QTest::newRow("a read-only file system") << "read-only" << "読み取り専用の場所です";
    QTest::newRow("a name too long") << "long" << "ファイル名が長すぎます";
}

// What the system refuses is said in Japanese, with its path; the command
// ends with 8 and no file is left.
void TestCollectRefusals::systemRefusalsSaidInJapanese()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    DirectorySite site(SmallSite(7));
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    // Only the read-only row gets a read-only mount; the other rows get a tiny writable one, and
    // the long-name row does not use it at all.
    const SmallFileSystem disk(where == "read-only" ? "size=64k,ro" : "size=8k");
    // A name of 304 characters is longer than the 255 bytes Linux file systems allow, so the
    // long-name row fails on any disk without a mount.
    QString out = program.path(QString(300, u'x') + ".csv");
    if (where != "long") {
        if (!disk.mounted())
            QSKIP("Mounting a small file system needs root.");
        out = disk.path("out.csv");
    }
    if (where == "full") {
        QFile filler(disk.path("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Unbuffered writes of 1 KiB go on until one comes up short, leaving the small file system
        // with no room for the collection's file.
        while (filler.write(QByteArray(1024, 'x')) == 1024) {
        }
    }
    const CollectProgram::Result result = program.collect({"--class", "弁護士", "--area", "宮城県", "--output", out});
    QCOMPARE(result.exitCode, 8);
    const QString said = result.lines.join(u'\n');
    // The reason follows the full path and a colon, e.g. ".../out.csv: ディスクの空きがありません".
    QVERIFY2(said.contains(out + ": " + reason), qPrintable(said));
    // Whatever was begun must be removed again; a partial or empty file at the path fails the
    // test.
    QVERIFY(!QFileInfo::exists(out));
}

// While the window runs, or another collection, the command says which, and of
// a collection what it writes and how far it is; it ends with 1 and writes nothing.
void TestCollectRefusals::oneProgramAtATime_data()
{
    QTest::addColumn<bool>("windowRuns");
    QTest::newRow("the window") << true;
    QTest::newRow("another collection") << false;
}

void TestCollectRefusals::oneProgramAtATime()
{
    QFETCH(bool, windowRuns);
    DirectorySite site(SmallSite(7));
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QProcess first;
    const QString firstFile = program.path("first.csv");
    if (windowRuns) {
        // No arguments start the window rather than a collection.
        program.start(first, {});
        // The window makes this file under the test's state folder early on, so its presence shows
        // the window is up before the second command runs.
        QTRY_VERIFY(QFile::exists(program.path(".local/state/lodorin/Lodorin_Search"))); // the window's first step
    } else {
        program.start(first, {"collect", "--class", "弁護士", "--area", "宮城県", "--output", firstFile});
        // A line read: it holds the lock, and its status names the search.
        QTRY_VERIFY_WITH_TIMEOUT(FileBytes(firstFile).count('\n') >= 2, 60000);
    }
    const QString secondFile = program.path("out.csv");
    // Run while the first program is still alive, so the command meets the running program in
    // every row.
    const CollectProgram::Result result =
        program.collect({"--class", "弁護士", "--area", "宮城県", "--output", secondFile});
    // The first program is killed only after the second command has returned, so it ran the whole
    // time.
    first.kill();
    first.waitForFinished();
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.lines.size(), 1);
    if (windowRuns) {
        QCOMPARE(result.lines.first(), "Lodorin が既に実行中です（ウィンドウ）。終わってから実行してください。");
    } else {
        const QString said = result.lines.first();
        // The count of entries read so far varies with timing, so only the start and the end of
        // the line are checked.
        QVERIFY2(said.startsWith("Lodorin が既に実行中です。 lodorin collect が次のファイルに取得しています: " + firstFile
                                 + " 弁護士 - 宮城県 : "),
                 qPrintable(said));
        QVERIFY2(said.endsWith("件 取得中... 終わってから実行してください。"), qPrintable(said));
    }
    // Refused at once: the second output file must not exist even briefly-made and removed files
    // would have been caught by the earlier checks of exit code and single line.
    QVERIFY(!QFileInfo::exists(secondFile));
}

int main(int argc, char **argv)
{
    // QApplication is made before the suite runs, and qExec passes the command line on so single
    // test functions or rows can be chosen.
    QApplication app(argc, argv);
    TestCollectRefusals test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_collectrefusals.moc"
