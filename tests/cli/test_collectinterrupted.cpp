// "lodorin collect" stopped, by a signal or the directory's access check, and
// what such a run may be continued into.
#include "collectprogram.h"
#include "runfixture.h"
#include "sitecsv.h"
#include "wholelines.h"

#include <QApplication>
#include <QStringDecoder>

#include <csignal>
#include <sys/stat.h>

namespace {

SiteOptions CheckInTheSecondArea()
{
    SiteOptions options = SmallSite(7);
    options.challengeAfter = 1;
    return options;
}

// A run of two areas that the directory's access check stopped in the second,
// its file and its record left behind.
struct LeftAtTheCheck
{
    DirectorySite site{CheckInTheSecondArea()};
    bool listening = site.listen();
    CollectProgram program{site.origin()};
    QString out = program.path("out.csv");
    QStringList arguments{"--class", "弁護士", "--area", "宮城県", "--area", "沖縄県", "--output", out};
    int exitCode = program.collect(arguments).exitCode;
};

} // namespace

class TestCollectInterrupted : public QObject
{
    Q_OBJECT
private slots:
    void signalsStopTheRun_data();
    void signalsStopTheRun();
    void accessCheckEndsWithNine();
    void continuesOnlyTheFileItLeft_data();
    void continuesOnlyTheFileItLeft();
    void damagedRecordStartsNothing_data();
    void damagedRecordStartsNothing();
};

void TestCollectInterrupted::signalsStopTheRun_data()
{
    QTest::addColumn<int>("signalCount");
    QTest::addColumn<QStringList>("encoding"); // of the first run; --continue keeps it
    QTest::newRow("once: at the next step") << 1 << QStringList{};
    QTest::newRow("twice: at once") << 2 << QStringList{};
    QTest::newRow("once, UTF-8") << 1 << QStringList{"--encoding", "utf-8"};
}

// SIGINT ends the run with exit 2; the lines written stay whole, and --continue completes the file.
void TestCollectInterrupted::signalsStopTheRun()
{
    QFETCH(int, signalCount);
    QFETCH(QStringList, encoding);
    const bool utf8 = !encoding.isEmpty();
    SiteOptions options = utf8 ? WithVariantNames(SmallSite(7), {"宮城県"}) : SmallSite(7);
    options.delayMs = 300; // a page in load when the signal comes
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    const QStringList arguments{"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")};
    program.start(process, QStringList{"collect"} + arguments + encoding);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(program.path("out.csv")).size() > 0
                                 && ReadCsvRows([&] {
                                        QFile file(program.path("out.csv"));
                                        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                                    }()).size() >= 2,
                             CollectWaitMs);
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
    QVERIFY(WholeLines(bytes, 14));
    QVERIFY(ReadCsvRows(bytes).size() >= 2);

    const CollectProgram::Result continued = program.collect(arguments + QStringList{"--continue"});
    QCOMPARE(continued.exitCode, 0);
    QFile whole(program.path("out.csv"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray wholeBytes = whole.readAll();
    QCOMPARE(wholeBytes.startsWith("\xEF\xBB\xBF"), utf8);
    QCOMPARE(wholeBytes.count("\xEF\xBB\xBF"), utf8 ? 1 : 0);
    QCOMPARE(ReadCsvRows(wholeBytes), ExpectedCsvRows(site, 0, {0}, {"宮城県"}));
}

// The directory's access check ends the command with 9 and says what to do.
void TestCollectInterrupted::accessCheckEndsWithNine()
{
    SiteOptions options = SmallSite(7);
    options.challengeFirst = 1;
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    const CollectProgram::Result result =
        program.collect({"--class", "弁護士", "--area", "宮城県", "--output", program.path("out.csv")});
    QCOMPARE(result.exitCode, 9);
    QVERIFY(result.lines.join(u'\n').contains("アクセス制限確認"));
}

void TestCollectInterrupted::continuesOnlyTheFileItLeft_data()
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
void TestCollectInterrupted::continuesOnlyTheFileItLeft()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    LeftAtTheCheck checked;
    QVERIFY(checked.listening);
    QCOMPARE(checked.exitCode, 9);
    DirectorySite &site = checked.site;
    CollectProgram &program = checked.program;
    const QString &out = checked.out;
    const QStringList &arguments = checked.arguments;
    QFile left(out);
    QVERIFY(left.open(QIODevice::ReadOnly));
    const QByteArray written = left.readAll();
    left.close();
    QVERIFY(ReadCsvRows(written).size() > 1);

    const QString mine = program.path("mine.csv");
    QByteArray minesBytes = "私のファイル\r\n";
    if (fault == "utf-8") {
        QVERIFY(left.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QStringDecoder codePage932("Shift_JIS");
        left.write(QString(codePage932(written)).toUtf8());
        left.close();
    } else if (fault == "read-only") {
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (fault == "--encoding") {
        // Nothing happens to the file: the command line asks for the other encoding.
    } else {
        QVERIFY(QFile::rename(out, program.path("kept.csv")));
        QFile other(mine);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(minesBytes);
        other.close();
        QVERIFY(QFile::link(mine, out));
    }
    const QByteArray before = FileBytes(out);

    const QStringList encoding = fault == "--encoding" ? QStringList{"--encoding", "utf-8"} : QStringList{};
    const CollectProgram::Result continued = program.collect(arguments + QStringList{"--continue"} + encoding);
    QCOMPARE(continued.exitCode, exitCode);
    QVERIFY2(continued.lines.join(u'\n').contains(message), qPrintable(continued.lines.join(u'\n')));
    QCOMPARE(FileBytes(out), before);
    if (fault == "link")
        QCOMPARE(FileBytes(mine), minesBytes);
}

void TestCollectInterrupted::damagedRecordStartsNothing_data()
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
void TestCollectInterrupted::damagedRecordStartsNothing()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, how);
    QFETCH(QString, damage);
    LeftAtTheCheck checked;
    QVERIFY(checked.listening);
    QCOMPARE(checked.exitCode, 9);
    DirectorySite &site = checked.site;
    CollectProgram &program = checked.program;
    const QString &out = checked.out;
    const QStringList &arguments = checked.arguments;
    const QDir progress(program.path("config/lodorin/progress"));
    const QStringList records = progress.entryList(QDir::Files);
    QCOMPARE(records.size(), 1);
    const QString record = progress.filePath(records.first());
    const QByteArray recordBytes = FileBytes(record);
    QVERIFY(QFile::remove(record));
    const QString mine = program.path("mine.json");
    QFile other(mine);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(recordBytes);
    other.close();
    if (fault == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
    } else if (fault == "link") {
        QVERIFY(QFile::link(mine, record));
    } else {
        QFile cut(record);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(recordBytes.left(recordBytes.size() / 2));
    }
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(record).constData(), &before), 0);
    const QByteArray outBytes = FileBytes(out);
    const int requests = int(site.requests().size());

    const CollectProgram::Result result = program.collect(arguments + how);
    QCOMPARE(result.exitCode, 65);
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCollectInterrupted test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_collectinterrupted.moc"
