// "lodorin collect" as a user runs it: the real program, without a display,
// against the imitation site served by this test.
#include "collectprogram.h"
#include "otherhost.h"
#include "runfixture.h"
#include "runoutcomeprinting.h"
#include "sitecsv.h"
#include "smallfilesystem.h"

#include <QApplication>
#include <QStringDecoder>

#include <csignal>
#include <clocale>
#include <cwchar>
#include <sys/stat.h>

namespace {

// Columns a terminal gives text, as the C library counts them.
int TerminalColumns(const QString &text)
{
    // toStdWString gives wchar_t text for wcswidth. wcswidth counts a CJK character as two columns
    // and returns -1 if any character is unprintable, which is why callers accept only columns >=
    // 0.
    const std::wstring wide = text.toStdWString();
    return ::wcswidth(wide.c_str(), wide.size());
}

// True only when the file ends with CRLF and every row has exactly the given number of fields. A
// row cut mid-write fails one of the two checks. For example, a lawyer row has 14 fields.
bool WholeLines(const QByteArray &file, int columns)
{
    if (!file.endsWith("\r\n"))
        return false;
    for (const QStringList &row : ReadCsvRows(file)) {
        if (row.size() != columns)
            return false;
    }
    return true;
}

} // namespace

class TestCollect : public QObject
{
    Q_OBJECT
private slots:
    void sameFileAsTheWindow_data();
    void sameFileAsTheWindow();
    void badOptions_data();
    void badOptions();
    void outputRefusedBeforeAnything_data();
    void outputRefusedBeforeAnything();
    void encodingAsGiven_data();
    void encodingAsGiven();
    void signalsStopTheRun_data();
    void signalsStopTheRun();
    void accessCheckEndsWithNine();
    void continuesOnlyTheFileItLeft_data();
    void continuesOnlyTheFileItLeft();
    void damagedRecordStartsNothing_data();
    void systemRefusalsSaidInJapanese_data();
    void systemRefusalsSaidInJapanese();
    void damagedRecordStartsNothing();
    void oneProgramAtATime();
    void eucJpTerminal();
    void hostilePagesReachNothingElse();
    void pageConsoleStaysOffTheTerminal_data();
    void pageConsoleStaysOffTheTerminal();
    void progressFitsTheTerminal_data();
    void progressFitsTheTerminal();
};

void TestCollect::sameFileAsTheWindow_data()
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
void TestCollect::sameFileAsTheWindow()
{
    QFETCH(int, category);
    QFETCH(int, areaScope);
    QFETCH(QStringList, areas);
    QFETCH(QStringList, arguments);
    QFETCH(bool, fileThere);
    // The window runs in this process against the same seeded site the command will use, and its
    // file is the byte-for-byte reference.
    RunFixture window(SmallSite(7));
    window.choose(category, {0}, areaScope, areas, category == 1 ? 3 : 0);
    // A queued false answers the window's question at the end of the run, as in the window tests,
    // so no dialog waits.
    window.dialogs.answers.enqueue(false);
    window.start();
    QCOMPARE(window.waitForEnd(), RunOutcome::Completed);
    const QByteArray expected = window.fileBytes();
    // More than two CRLFs means a header and at least two rows, so a byte comparison cannot pass
    // on a nearly empty file.
    QVERIFY(expected.count("\r\n") > 2);

    CollectProgram program(window.site.origin());
    if (fileThere) {
        QFile earlier(program.path("out.csv"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // 100000 bytes is far longer than the expected file. Any tail left from an in-place
        // overwrite would therefore make the byte comparison fail.
        earlier.write(QByteArray(100000, 'x'));
    }
    const CollectProgram::Result result = program.collect(arguments + QStringList{"--output", program.path("out.csv")});
    QCOMPARE(result.exitCode, 0);
    QFile file(program.path("out.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    // The row count in the end line is the number of CRLFs minus the header's. For example, 9 line
    // ends give "完了: 8行".
    QVERIFY2(result.lines.last().startsWith(QStringLiteral("完了: %1行, 読み込めなかったページ 0件, ")
                                                .arg(expected.count("\r\n") - 1)),
             qPrintable(result.lines.last()));
}

void TestCollect::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QStringList output{"--output", "out.csv"};
    QTest::newRow("unknown class") << QStringList{"--class", "裁判官", "--area", "東京都"} + output
                                   << "--class の値「裁判官」は使えません。使える値: 弁護士、外国法事務弁護士、沖縄特別会員";
    QTest::newRow("class of the other mode") << QStringList{"--corporations", "--class", "弁護士", "--area", "東京都"} + output
                                             << "--class の値「弁護士」は使えません。使える値: 弁護士法人、外国法事務弁護士法人、弁護士共同法人";
    QTest::newRow("no class") << QStringList{"--area", "東京都"} + output
                              << "会員区分が指定されていません。--class で指定してください。使える値: 弁護士、外国法事務弁護士、沖縄特別会員";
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
    QTest::newRow("no output") << QStringList{"--class", "弁護士", "--area", "東京都"}
                               << "--output で保存先の CSV ファイルを指定してください。";
    QTest::newRow("both modes") << QStringList{"--lawyers", "--corporations", "--class", "弁護士", "--area", "東京都"} + output
                                << "--lawyers と --corporations は同時に指定できません。";
    QTest::newRow("unknown option") << QStringList{"--fast"} + output << "不明なオプションです: --fast";
    QTest::newRow("unknown encoding") << QStringList{"--class", "弁護士", "--area", "東京都", "--encoding", "shift_jis"} + output
                                      << "--encoding の値「shift_jis」は使えません。使える値: cp932（既定）、utf-8";
    QTest::newRow("nothing to continue") << QStringList{"--class", "弁護士", "--area", "東京都", "--continue"} + output
                                         << "この条件で中断した取得の記録がないため、続きから取得できません。";
}

// One Japanese line naming the problem, exit 64 (66 with nothing to continue), nothing written.
void TestCollect::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Port 9 on the loopback address serves nothing here. Every row must be refused before any
    // request is made.
    CollectProgram program(QUrl("http://127.0.0.1:9"));
    // Only an argument exactly "out.csv" is replaced by the full path in the program's folder, so
    // the checks below look in the right place.
    arguments.replaceInStrings(QRegularExpression("^out.csv$"), program.path("out.csv"));
    const CollectProgram::Result result = program.collect(arguments);
    // 66 is expected only for --continue with no matching record; every other bad option expects
    // 64.
    QCOMPARE(result.exitCode, arguments.contains("--continue") ? 66 : 64);
    QCOMPARE(result.lines.size(), 1);
    QVERIFY2(result.lines.first().startsWith(message), qPrintable(result.lines.first()));
    QVERIFY(!QFile::exists(program.path("out.csv")));
    // A refusal must not even create the progress folder.
    QVERIFY(!QFile::exists(program.path("config/lodorin/progress")));
}

void TestCollect::outputRefusedBeforeAnything_data()
{
    QTest::addColumn<QString>("output");   // relative to the program's folder, where it runs
    QTest::addColumn<QString>("folder");   // made there first
    QTest::addColumn<QString>("file");     // written there first
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");  // %1: the program's folder
    const QString isFolder = QStringLiteral("指定された保存先はフォルダーのため、ファイルとして保存できません。 %1/%2"
                                            " --output には保存先の CSV ファイルの名前を指定してください（例: %1/%2/弁護士リスト.csv）。");
    QTest::newRow("an existing folder") << "results" << "results" << QString() << 64 << isFolder.arg("%1", "results");
    QTest::newRow("a folder named x.csv") << "x.csv" << "x.csv" << QString() << 64 << isFolder.arg("%1", "x.csv");
    // Given as "x", the output is taken as x.csv, which is the folder, so the message names x.csv.
    QTest::newRow("a folder named x.csv, given as x") << "x" << "x.csv" << QString() << 64 << isFolder.arg("%1", "x.csv");
    // The trailing slash marks a folder. The message names "new" without the slash, and the
    // listing check shows that no folder "new" gets made.
    QTest::newRow("a path ending in /") << "new/" << QString() << QString() << 64 << isFolder.arg("%1", "new");
    QTest::newRow("an existing file") << "out.csv" << QString() << "out.csv" << 73
                                      << "%1/out.csv は既にあります。置き換えるには --force を付けて実行してください。";
    // The file name holds an escape character. The expected line shows it as the text \x1b, so
    // echoing the name cannot send a control sequence to the terminal.
    QTest::newRow("an existing file named with an escape")
        << "a\x1b]0;b.csv" << QString() << "a\x1b]0;b.csv" << 73
        << "%1/a\\x1b]0;b.csv は既にあります。置き換えるには --force を付けて実行してください。";
    QTest::newRow("an existing file, given without .csv")
        << "out" << QString() << "out.csv" << 73 << "%1/out.csv は既にあります。置き換えるには --force を付けて実行してください。";
}

// A folder is no file to write, and a file there is replaced only when --force
// says so: one line says why, and nothing is written, made or hidden anywhere.
void TestCollect::outputRefusedBeforeAnything()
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
    // Hidden entries are included, so a temporary or hidden file left in the folder would also
    // show as a difference.
    const QStringList before = QDir(program.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const CollectProgram::Result result = program.collect(
        {"--class", "弁護士", "--area", "宮城県", "--output", output}, {}, nullptr, program.path(QString()));
    QCOMPARE(result.exitCode, code);
    // QDir::cleanPath removes any trailing or doubled separator from the folder path before it
    // fills every %1 in the message.
    QCOMPARE(result.lines, QStringList{message.arg(QDir::cleanPath(program.path(QString())))});
    QCOMPARE(QDir(program.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    if (!folder.isEmpty())
        QVERIFY(QDir(program.path(folder)).isEmpty());
    if (!file.isEmpty())
        QCOMPARE(FileBytes(program.path(file)), earlier);
}

void TestCollect::encodingAsGiven_data()
{
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("no --encoding: cp932, whatever the window chose last") << QStringList{} << false;
    QTest::newRow("--encoding utf-8") << QStringList{"--encoding", "utf-8"} << true;
}

// A lawyer spelt 𠮷田: UTF-8 (after its byte-order mark) holds the name exactly,
// code page 932 as "?田". Only the command line decides: the conditions file
// says utf-8, as the window leaves it once UTF-8 was chosen there.
void TestCollect::encodingAsGiven()
{
    QFETCH(QStringList, encoding);
    QFETCH(bool, utf8);
    DirectorySite site(WithVariantNames(SmallSite(7), {"宮城県"}));
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QVERIFY(QDir().mkpath(program.path("config/lodorin")));
    QFile conditions(program.path("config/lodorin/bnx.ini"));
    QVERIFY(conditions.open(QIODevice::WriteOnly));
    // The conditions file asks for utf-8. The row without --encoding must still produce cp932,
    // which shows that only the command line decides.
    conditions.write("[Config]\r\nEncoding=utf-8\r\n");
    conditions.close();

    const CollectProgram::Result result = program.collect(
        QStringList{"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")} + encoding);
    QCOMPARE(result.exitCode, 0);
    const QByteArray bytes = FileBytes(program.path("out.csv"));
    // EF BB BF is the UTF-8 byte-order mark. It must be present for utf-8 and absent for cp932.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
    QVERIFY(WholeLines(bytes, 14));
    // Every LF belongs to a CRLF, so no line ends in a bare LF.
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    const QList<QStringList> expected = ExpectedCsvRows(site, 0, {0}, {"宮城県"});
    // Exactly one expected row has a name in column 4 beginning with 𠮷田 and a full-width space.
    // Without it the encoding difference would have nothing to show.
    QCOMPARE(std::count_if(expected.cbegin(), expected.cend(),
                           [](const QStringList &row) { return row.at(4).startsWith(QStringLiteral("𠮷田　")); }),
             1);
    // For cp932 the file is compared with the expected rows passed through AsCodePage932Holds
    // rather than with the exact names.
    QCOMPARE(ReadCsvRows(bytes), utf8 ? expected : AsCodePage932Holds(expected));
}

void TestCollect::signalsStopTheRun_data()
{
    QTest::addColumn<int>("signalCount");
    QTest::addColumn<QStringList>("encoding"); // of the first run; --continue keeps it
    QTest::newRow("once: at the next step") << 1 << QStringList{};
    QTest::newRow("twice: at once") << 2 << QStringList{};
    QTest::newRow("once, UTF-8") << 1 << QStringList{"--encoding", "utf-8"};
}

// SIGINT ends the run with exit 2; the lines written stay whole, and --continue completes the file.
void TestCollect::signalsStopTheRun()
{
    QFETCH(int, signalCount);
    QFETCH(QStringList, encoding);
    // Any --encoding here is utf-8, so a non-empty list means a UTF-8 run.
    const bool utf8 = !encoding.isEmpty();
    SiteOptions options = utf8 ? WithVariantNames(SmallSite(7), {"宮城県"}) : SmallSite(7);
    options.delayMs = 300; // a page in load when the signal comes
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    const QStringList arguments{"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")};
    // The command is started as a QProcess so that its process id can receive SIGINT during the
    // run.
    program.start(process, QStringList{"collect"} + arguments + encoding);
    // The test waits until the file holds at least two CSV rows, so the signal arrives with rows
    // already written and more pages left to load.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(program.path("out.csv")).size() > 0
                                 && ReadCsvRows([&] {
                                        QFile file(program.path("out.csv"));
                                        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                                    }()).size() >= 2,
                             CollectWaitMs);
    // Two signals are sent back to back in the "twice" row. Both rows must end the same way, with
    // exit 2 and whole lines.
    for (int k = 0; k < signalCount; ++k)
        ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(finished.wait(CollectWaitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    // The first signal is answered on the terminal at once.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()).count(QStringLiteral("停止しています。")), 1);
    QFile file(program.path("out.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Every row that was written before the stop is complete and has all 14 fields.
    QVERIFY(WholeLines(bytes, 14));
    QVERIFY(ReadCsvRows(bytes).size() >= 2);

    // --continue takes the same arguments without --encoding, so the encoding of the first run
    // must come from its record.
    const CollectProgram::Result continued = program.collect(arguments + QStringList{"--continue"});
    QCOMPARE(continued.exitCode, 0);
    QFile whole(program.path("out.csv"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray wholeBytes = whole.readAll();
    QCOMPARE(wholeBytes.startsWith("\xEF\xBB\xBF"), utf8);
    // Exactly one mark for UTF-8. The continued part must not write a second byte-order mark in
    // the middle of the file.
    QCOMPARE(wholeBytes.count("\xEF\xBB\xBF"), utf8 ? 1 : 0);
    // The whole file equals the site's rows, so no row is missing or repeated across the stop.
    QCOMPARE(ReadCsvRows(wholeBytes), ExpectedCsvRows(site, 0, {0}, {"宮城県"}));
}

// The directory's access check ends the command with 9 and says what to do.
void TestCollect::accessCheckEndsWithNine()
{
    SiteOptions options = SmallSite(7);
    options.challengeFirst = 1;
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    const CollectProgram::Result result =
        program.collect({"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")});
    QCOMPARE(result.exitCode, 9);
    // The lines are joined, so the phrase may appear on any line of the output.
    QVERIFY(result.lines.join(u'\n').contains("アクセス制限確認"));
}

void TestCollect::continuesOnlyTheFileItLeft_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("re-saved in another encoding") << "utf-8" << "前回のファイルが中断の後に変更されているため" << 67;
    QTest::newRow("made read-only") << "read-only" << "前回のファイルが読み取り専用になっているため" << 67;
    QTest::newRow("a link to another file") << "link" << "前回のファイルの場所に別のファイルかリンクがあるため" << 67;
    QTest::newRow("--encoding of the other kind")
        << "--encoding" << "の文字コードは cp932 です。--encoding を付けないか、--encoding cp932 を指定してください。" << 64;
}

// A run stopped by the access check is continued only into the very file it
// left, in its own encoding; anything else is refused with 67 (64 for an
// --encoding other than the file's) and no file changes.
void TestCollect::continuesOnlyTheFileItLeft()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    SiteOptions options = SmallSite(7);
    options.challengeAfter = 1; // the second area meets the access check
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    const QString out = program.path("out.csv");
    const QStringList arguments{"--class", "弁護士", "--area", "宮城県", "--area", "沖縄県", "--output", out};
    // Exit 9 leaves a partial file and an interrupted-run record. Each fault below is then applied
    // to that file.
    QCOMPARE(program.collect(arguments).exitCode, 9);
    QFile left(out);
    QVERIFY(left.open(QIODevice::ReadOnly));
    const QByteArray written = left.readAll();
    left.close();
    // More than one row, so the continuation has a real partial file to protect.
    QVERIFY(ReadCsvRows(written).size() > 1);

    const QString mine = program.path("mine.csv");
    QByteArray minesBytes = "私のファイル\r\n";
    if (fault == "utf-8") {
        QVERIFY(left.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The written cp932 bytes are decoded as Shift_JIS and saved again as UTF-8. The text
        // stays the same but the bytes change, as if an editor had re-saved the file.
        QStringDecoder codePage932("Shift_JIS");
        left.write(QString(codePage932(written)).toUtf8());
        left.close();
    } else if (fault == "read-only") {
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (fault == "--encoding") {
        // Nothing happens to the file: the command line asks for the other encoding.
    } else {
        // The partial file is renamed away, and out.csv becomes a symbolic link to mine.csv, a
        // file the program never wrote.
        QVERIFY(QFile::rename(out, program.path("kept.csv")));
        QFile other(mine);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(minesBytes);
        other.close();
        QVERIFY(QFile::link(mine, out));
    }
    // Taken after each fault; for the link this reads through it to mine.csv.
    const QByteArray before = FileBytes(out);

    // Only the "--encoding" fault asks for utf-8, the other kind than the cp932 file the run left.
    const QStringList encoding = fault == "--encoding" ? QStringList{"--encoding", "utf-8"} : QStringList{};
    const CollectProgram::Result continued = program.collect(arguments + QStringList{"--continue"} + encoding);
    QCOMPARE(continued.exitCode, exitCode);
    QVERIFY2(continued.lines.join(u'\n').contains(message), qPrintable(continued.lines.join(u'\n')));
    // A refused continuation must leave the bytes at out.csv exactly as they were.
    QCOMPARE(FileBytes(out), before);
    if (fault == "link")
        QCOMPARE(FileBytes(mine), minesBytes);
}

void TestCollect::damagedRecordStartsNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("how"); // what the command line adds
    QTest::addColumn<QString>("damage");
    QTest::newRow("a FIFO, continued") << "fifo" << QStringList{"--continue"} << "ファイルではなく、名前付きパイプやデバイスなどです";
    QTest::newRow("a link, continued") << "link" << QStringList{"--continue"} << "ファイルではなくシンボリックリンクです";
    QTest::newRow("cut short, started anew")
        << "cut" << QStringList{"--force"} << "壊れています（途中で切れているか、空か、Lodorin の記録ではない内容です）";
}

// What stands in the place of an interrupted run's record and is none stops
// the command at once with 65, a continuation or a new run alike; it says what
// is there and where, and no file changes: neither the run's file, nor the
// thing in the record's place, nor a file a link there names.
void TestCollect::damagedRecordStartsNothing()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, how);
    QFETCH(QString, damage);
    SiteOptions options = SmallSite(7);
    options.challengeAfter = 1;
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    const QString out = program.path("out.csv");
    const QStringList arguments{"--class", "弁護士", "--area", "宮城県", "--area", "沖縄県", "--output", out};
    // Exit 9 at the second area leaves exactly one record to replace with a damaged one.
    QCOMPARE(program.collect(arguments).exitCode, 9);
    const QDir progress(program.path("config/lodorin/progress"));
    const QStringList records = progress.entryList(QDir::Files);
    QCOMPARE(records.size(), 1);
    const QString record = progress.filePath(records.first());
    const QByteArray recordBytes = FileBytes(record);
    QVERIFY(QFile::remove(record));
    // The record's own bytes are kept in mine.json. A link to it would therefore point at a valid
    // record, so the refusal has to come from the link itself.
    const QString mine = program.path("mine.json");
    QFile other(mine);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(recordBytes);
    other.close();
    if (fault == "fifo") {
        // A FIFO with mode 0600 takes the record's place. Opening it to read would block until a
        // writer came.
        QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
    } else if (fault == "link") {
        QVERIFY(QFile::link(mine, record));
    } else {
        QFile cut(record);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Half the bytes stand for a record cut off while being written.
        cut.write(recordBytes.left(recordBytes.size() / 2));
    }
    // lstat does not follow links, so mode, inode and size describe the FIFO, link or file that
    // stands in the record's place.
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(record).constData(), &before), 0);
    const QByteArray outBytes = FileBytes(out);
    const int requests = int(site.requests().size());

    const CollectProgram::Result result = program.collect(arguments + how);
    QCOMPARE(result.exitCode, 65);
    // The message names the record's full path and what was found there.
    QCOMPARE(result.lines, QStringList{QString("この条件で中断した取得の記録 %1 は%2。 記録として読めないため、"
                                               "続きからの取得も新しい取得も始めません。記録はそのままにしてあります。 "
                                               "中身を確かめ、要らなければ削除してから、もう一度実行してください。")
                                           .arg(record, damage)});
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(record).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(FileBytes(mine), recordBytes);
    QCOMPARE(FileBytes(out), outBytes);
    QCOMPARE(site.requests().size(), requests);
}

void TestCollect::systemRefusalsSaidInJapanese_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << "full" << "ディスクの空きがありません";
    QTest::newRow("a read-only file system") << "read-only" << "読み取り専用の場所です";
    QTest::newRow("a name too long") << "long" << "ファイル名が長すぎます";
}

// What the system refuses is said in Japanese, with its path; the command
// ends with 8 and no file is left.
void TestCollect::systemRefusalsSaidInJapanese()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    DirectorySite site(SmallSite(7));
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    // The full-disk case gets an 8k mount. The read-only case gets a 64k mount with the ro option.
    const SmallFileSystem disk(where == "read-only" ? "size=64k,ro" : "size=8k");
    // A name of 304 characters is longer than the usual 255-byte limit on a file name, so the
    // system refuses it without any special mount.
    QString out = program.path(QString(300, u'x') + ".csv");
    if (where != "long") {
        // Without root the mount fails, and the two cases that need it are skipped rather than
        // failed.
        if (!disk.mounted())
            QSKIP("Mounting a small file system needs root.");
        out = disk.path("out.csv");
    }
    if (where == "full") {
        QFile filler(disk.path("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // The filler is written unbuffered in 1 KiB pieces until a write comes up short, which
        // leaves the disk with no free blocks.
        while (filler.write(QByteArray(1024, 'x')) == 1024) {
        }
    }
    const CollectProgram::Result result = program.collect({"--class", "弁護士", "--area", "宮城県", "--output", out});
    QCOMPARE(result.exitCode, 8);
    const QString said = result.lines.join(u'\n');
    // Each message gives the output path, then ": ", then the reason in Japanese.
    QVERIFY2(said.contains(out + ": " + reason), qPrintable(said));
    // Whatever was written before the refusal must have been removed.
    QVERIFY(!QFileInfo::exists(out));
}

// On a terminal whose locale is EUC-JP, a Japanese value is read in that
// encoding and the line that refuses it comes back in it too.
void TestCollect::eucJpTerminal()
{
    CollectProgram program(QUrl("http://127.0.0.1:9"));
    const QString locales = program.path("locales");
    QVERIFY(QDir().mkpath(locales));
    // localedef builds the locale into a private folder, and LOCPATH points the program there. The
    // host needs no EUC-JP locale installed.
    if (QProcess::execute("localedef", {"-i", "ja_JP", "-f", "EUC-JP", locales + "/ja_JP.eucJP"}) != 0)
        QSKIP("No EUC-JP locale can be made here.");
    QProcess process;
    // The environment starts empty, so no inherited LANG or LC_* variable can override LC_ALL.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", program.path(QString()));
    env.insert("XDG_CONFIG_HOME", program.path("config"));
    env.insert("LOCPATH", locales);
    env.insert("LC_ALL", "ja_JP.eucJP");
    process.setProcessEnvironment(env);
    // 弁護士 and 東京都x in EUC-JP, as that terminal sends them.
    process.start("/bin/sh", {"-c", "exec \"$0\" collect --class \"$(printf '\\312\\333\\270\\356\\273\\316')\" "
                                    "--area \"$(printf '\\305\\354\\265\\376\\305\\324x')\" --output out.csv",
                              program.path("lodorin")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 64);
    QStringDecoder eucJp("EUC-JP");
    const QString said = eucJp(process.readAllStandardError());
    // The decoder must report no error, so every byte of standard error is valid EUC-JP.
    QVERIFY2(!eucJp.hasError() && said.startsWith("--area の値「東京都x」は使えません。"), qPrintable(said));
}

// While the window runs, the command says so and ends with 1.
void TestCollect::oneProgramAtATime()
{
    CollectProgram program(QUrl("http://127.0.0.1:9"));
    QProcess window;
    // Empty arguments start the window rather than a command.
    program.start(window, {});
    QVERIFY(window.waitForStarted());
    QTRY_VERIFY(QFile::exists(program.path(".local/state/lodorin/Lodorin_Search"))); // the window's first step
    const CollectProgram::Result result =
        program.collect({"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")});
    // The window is killed only after the command has returned, so the window is running for the
    // whole of the command's check.
    window.kill();
    window.waitForFinished();
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.lines, QStringList{"Lodorin が既に実行中です。終わってから実行してください。"});
}

// A directory whose detail pages try every way to a second host (127.0.0.2,
// the loopback too), then a later run against the same directory without them,
// on the same browser data: the second host gets no TCP connection and no UDP
// datagram, and both files are whole.
void TestCollect::hostilePagesReachNothingElse()
{
    OtherHost other(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(other.listening());
    SiteOptions options = SmallSite(7);
    options.hostileOrigin = other.origin();
    // The hostile site is held by a unique_ptr, so it can be destroyed and free its port before
    // the clean site listens on the same one.
    auto hostile = std::make_unique<DirectorySite>(options);
    QVERIFY(hostile->listen());
    CollectProgram program(hostile->origin());
    const QStringList arguments{"--class", "弁護士", "--area", "宮城県", "--output"};
    // The expected rows come from the hostile site, and the clean run must match them too. The
    // hostile pages therefore change nothing in the rows.
    const QList<QStringList> expected = ExpectedCsvRows(*hostile, 0, {0}, {"宮城県"});

    const CollectProgram::Result first = program.collect(arguments + QStringList{program.path("hostile.csv")});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(ReadCsvRows(FileBytes(program.path("hostile.csv"))), expected);

    SiteOptions clean = SmallSite(7);
    // The same port keeps the same origin, so the second run reuses the browser data left by the
    // first.
    clean.port = hostile->port();
    hostile.reset();
    DirectorySite site(clean);
    QVERIFY(site.listen());
    const CollectProgram::Result later = program.collect(arguments + QStringList{program.path("later.csv")});
    QCOMPARE(later.exitCode, 0);
    QCOMPARE(ReadCsvRows(FileBytes(program.path("later.csv"))), expected);

    // No request line, no connection and no datagram reached the second host in either run.
    QCOMPARE(other.requestLines, QByteArrayList());
    QCOMPARE(other.connections, 0);
    QCOMPARE(other.datagrams, 0);
}

void TestCollect::pageConsoleStaysOffTheTerminal_data()
{
    QTest::addColumn<QString>("loggingRules");
    QTest::addColumn<bool>("pageTextShown");
    QTest::newRow("as it comes") << QString() << false;
    QTest::newRow("page messages asked for") << QStringLiteral("lodorin.page.debug=true") << true;
}

// Detail pages write console messages that would clear the terminal, set its
// title and forge the last line: standard error holds Lodorin's lines, with the
// page's text, when asked for, written out; the run completes.
void TestCollect::pageConsoleStaysOffTheTerminal()
{
    QFETCH(QString, loggingRules);
    QFETCH(bool, pageTextShown);
    SiteOptions options = SmallSite(7);
    // consoleNoise makes the detail pages write the console messages described above.
    options.consoleNoise = true;
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QProcessEnvironment environment;
    if (!loggingRules.isEmpty())
        environment.insert("QT_LOGGING_RULES", loggingRules);
    const CollectProgram::Result result =
        program.collect({"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")}, environment);
    QCOMPARE(result.exitCode, 0);

    const QString text = QString::fromUtf8(result.errorBytes);
    // Every character must be a newline or printable. No C0 control such as ESC, CR or BEL and
    // nothing in 0x7f–0x9f may reach standard error.
    for (const QChar c : text)
        QVERIFY2(c == u'\n' || (c >= u' ' && (c < u'\x7f' || c >= u'\xa0')),
                 qPrintable(QStringLiteral("U+%1 in standard error").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    for (const QString &line : result.lines)
        QVERIFY2(!line.startsWith(QStringLiteral("完了: 9999行")), qPrintable(line));
    const qsizetype rows = ReadCsvRows(FileBytes(program.path("out.csv"))).size();
    QVERIFY(rows > 2);
    // The row count in the last line must match the rows actually in the file.
    QVERIFY2(result.lines.last().startsWith(QStringLiteral("完了: %1行, ").arg(rows)), qPrintable(result.lines.last()));
    // When page messages are asked for, the page's escape appears only as the literal text
    // \x1b[2J, never as the control character itself.
    QCOMPARE(text.contains(QStringLiteral("\\x1b[2J")), pageTextShown);
}

void TestCollect::progressFitsTheTerminal_data()
{
    QTest::addColumn<int>("terminalColumns"); // 0: the terminal does not tell
    QTest::addColumn<QString>("columnsVariable");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("redrawn");
    QTest::addColumn<int>("width");
    const QStringList lawyers{"--lawyers", "--class", "弁護士", "--area", "宮城県"};
    // The longest class name; the imitation site keeps its firms in Tokyo.
    const QStringList firms{"--corporations", "--class", "外国法事務弁護士法人", "--area", "東京都"};
    // $COLUMNS says otherwise where the terminal tells its own width.
    QTest::newRow("80 columns, the longest class") << 80 << "200" << "xterm" << firms << true << 80;
    QTest::newRow("40 columns") << 40 << "200" << "xterm-256color" << lawyers << true << 40;
    QTest::newRow("40 columns, the longest class") << 40 << "200" << "xterm" << firms << true << 40;
    // With 0 columns the terminal gives no size, and $COLUMNS decides the width.
    QTest::newRow("size untold: $COLUMNS") << 0 << "40" << "xterm" << lawyers << true << 40;
    QTest::newRow("dumb terminal: plain lines") << 40 << "200" << "dumb" << lawyers << false << 40;
    QTest::newRow("TERM empty: plain lines") << 80 << "200" << "" << firms << false << 80;
}

// In a terminal the run's progress is one line redrawn in place, its time left
// kept, never wider than the terminal; where the terminal cannot redraw, one
// plain line per result page, with no escape sequence. The end line follows on
// a line of its own.
void TestCollect::progressFitsTheTerminal()
{
    QFETCH(int, terminalColumns);
    QFETCH(QString, columnsVariable);
    QFETCH(QString, term);
    QFETCH(QStringList, arguments);
    QFETCH(bool, redrawn);
    QFETCH(int, width);
    DirectorySite site(SmallSite(7));
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    // A pseudo-terminal with that many columns, or none reported when the value is 0.
    PseudoTerminal terminal(static_cast<unsigned short>(terminalColumns));
    QProcessEnvironment environment;
    environment.insert("COLUMNS", columnsVariable);
    environment.insert("TERM", term);
    const CollectProgram::Result result =
        program.collect(arguments + QStringList{"--output", program.path("out.csv")}, environment, &terminal);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(ReadCsvRows(FileBytes(program.path("out.csv"))).size() > 6); // more than one result page

    const QString text = QString::fromUtf8(result.errorBytes);
    const qsizetype endLine = text.indexOf(QStringLiteral("\n完了: "));
    QVERIFY2(endLine > 0, qPrintable(text));
    // The only newline after the end line is the last character. The end line is therefore last
    // and stands on its own line.
    QVERIFY(text.indexOf(u'\n', endLine + 1) == text.size() - 1);
    const QStringList lines = text.left(endLine).split(u'\n');
    // The first line may be cut to fit the width, so it only has to be a prefix of the waiting
    // message.
    QCOMPARE(lines.first(), QStringLiteral("ページ情報を取得中です。しばらくお待ちください。").left(lines.first().size()));
    if (redrawn) {
        // When redrawn, the waiting line and one line of carriage-return and erase redraws must be
        // all there is before the end line.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().count(QStringLiteral("\r\x1b[K")) > 2, qPrintable(lines.last()));
    } else {
        QVERIFY(lines.size() > 2);
        QVERIFY(!text.contains(u'\x1b'));
        QVERIFY(!text.contains(u'\r'));
    }
    // Erase sequences are removed and the text is split at every CR and LF. Each redraw is then
    // measured as the terminal would show it.
    QStringList shown = QString(lines.join(u'\n')).remove(QStringLiteral("\x1b[K")).split(QRegularExpression("[\r\n]"));
    shown.removeAll(QString());
    for (const QString &line : shown) {
        // Two columns stay free for the ^C the terminal echoes.
        const int columns = TerminalColumns(line);
        // For example, at 40 columns each shown line may take at most 38 columns.
        QVERIFY2(columns >= 0 && columns <= width - 2, qPrintable(QStringLiteral("%1 columns: %2").arg(columns).arg(line)));
    }
    for (const QString &line : shown.mid(1))
        QVERIFY2(line.contains(QRegularExpression("残り約(\\d+時間)?\\d+分$")), qPrintable(line));
}

int main(int argc, char **argv)
{
    // sameFileAsTheWindow runs the window through RunFixture in this process, so a full
    // QApplication is made rather than a guiless one.
    QApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8"); // for wcswidth
    TestCollect test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_collect.moc"
