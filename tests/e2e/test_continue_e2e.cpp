// Runs interrupted in the ways a long run meets, each continued from where it
// stopped: the file ends byte for byte as the file of a run never interrupted.
// Where the file or the record is not as the run left it, nothing changes.
#include "accesscheckdriver.h"
#include "collectprogram.h"
#include "runfixture.h"
#include "runoutcomeprinting.h"
#include "sitecsv.h"

#include "run/acquisitionrun.h"
#include "shell/mainwindow.h"
#include "webengine/hiddenbrowsers.h"
#include "webengine/browserprofile.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringDecoder>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

#include <csignal>

namespace {

const QList<int> classes{0, 1};
const QStringList areas{"大阪府", "宮城県"};
constexpr int pauseMs = 150;
// Makes the test program continue the run recorded in a folder until it is killed.
const QString ContinueArgument = QStringLiteral("--continue-until-killed");

// The file holds the site's address, so the run to compare with uses the same port.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

SiteOptions site(quint16 port)
{
    SiteOptions options = SmallSite(7);
    options.port = port;
    return options;
}

SiteOptions slowSite(quint16 port)
{
    SiteOptions options = site(port);
    options.delayMs = 60; // every page loads for a while, so a load can be caught under way
    return options;
}

QByteArray uninterruptedFile(const SiteOptions &options, CsvEncoding fileType = CsvEncoding::CodePage932)
{
    RunFixture run(options);
    run.dialogs.fileType = fileType;
    run.choose(0, classes, 0, areas);
    run.dialogs.answers.enqueue(false); // do not open the file
    run.start(pauseMs);
    return run.waitForEnd() == RunOutcome::Completed ? run.fileBytes() : QByteArray();
}

int detailRequests(const DirectorySite &site)
{
    int n = 0;
    for (const auto &request : site.requests())
        n += request.path.startsWith(QLatin1String("/general_search/detail/")) ? 1 : 0;
    return n;
}

qint64 fileSize(const RunFixture &run)
{
    return QFileInfo(run.csvPath()).size();
}

// The command line's conditions: two prefectures of a few lawyers each, so a run takes seconds.
const QStringList twoPrefectures{"--lawyers", "--class", "弁護士", "--area", "群馬県", "--area", "岐阜県"};

// The file "lodorin collect" writes with these options when nothing stops it,
// against the site on port; made once for each set of options.
QByteArray uninterruptedCollect(quint16 port, const QStringList &options)
{
    static QMap<QPair<quint16, QStringList>, QByteArray> made;
    const QPair<quint16, QStringList> key{port, options};
    if (!made.contains(key)) {
        DirectorySite directory(site(port));
        if (!directory.listen())
            return {};
        CollectProgram program(directory.origin());
        if (program.collect(options + QStringList{"--output", program.path("whole.csv")}).exitCode != 0)
            return {};
        made.insert(key, FileBytes(program.path("whole.csv")));
    }
    return made.value(key);
}

// The user's files in the program's folder and its records, byte for byte (a
// link as its target): what a continuation that is refused must leave alone.
QMap<QString, QByteArray> userFiles(const CollectProgram &program)
{
    const QDir top(program.path(QString()));
    const QStringList programsOwn{"lodorin", "db", "data", "runtime", ".local"};
    QMap<QString, QByteArray> files;
    QDirIterator it(top.path(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = top.relativeFilePath(path);
        if (programsOwn.contains(name.section(u'/', 0, 0)))
            continue;
        const QFileInfo info(path);
        files.insert(name, info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget()) : FileBytes(path));
    }
    return files;
}

// The record of the program's one interrupted run.
QString onlyRecord(const CollectProgram &program)
{
    const QDir folder(program.path("config/lodorin/progress"));
    const QStringList records = folder.entryList({"*.json"}, QDir::Files);
    return records.size() == 1 ? folder.filePath(records.first()) : QString();
}

// Presses the start button and answers Yes to continuing: no save dialog may come.
void continueRun(RunFixture &run)
{
    run.dialogs.offeredName.clear();
    run.dialogs.answers.enqueue(true);
    run.start(pauseMs);
    QVERIFY(run.dialogs.shown.last().text.startsWith("前回の取得処理は途中で終了しています。"));
    QVERIFY(run.dialogs.offeredName.isEmpty());
}

// The program of a user: the window on folder, continuing the run recorded there.
int continueUntilKilled(const QString &folder)
{
    BrowserProfile profile(QDir(folder).filePath("child-profile"));
    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(true);
    MainWindow window(folder, dialogs, &profile, HiddenBrowsers(profile));
    QObject::connect(&window, &MainWindow::conditionsApplied, &window, [&] {
        window.acquisitionRun().setPauseMs(pauseMs);
        FindControl<QPushButton>(&window, "btnAction")->click();
    });
    window.show();
    return QApplication::exec();
}

} // namespace

class TestContinueEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void interruptionsLeaveTheSameFile_data();
    void interruptionsLeaveTheSameFile();
    void accessCheckThenContinue();
    void continueOnTheCommandLine_data();
    void continueOnTheCommandLine();
    void twoInterruptedRunsBothContinue();
};

void TestContinueEndToEnd::interruptionsLeaveTheSameFile_data()
{
    QTest::addColumn<CsvEncoding>("fileType");
    QTest::newRow("cp932") << CsvEncoding::CodePage932;
    // Its digest and length cover the byte-order mark; names spelt 𠮷田 come before and after the interruptions.
    QTest::newRow("utf-8") << CsvEncoding::Utf8;
}

void TestContinueEndToEnd::interruptionsLeaveTheSameFile()
{
    QFETCH(CsvEncoding, fileType);
    const bool utf8 = fileType == CsvEncoding::Utf8;
    const quint16 port = freePort();
    const SiteOptions options = utf8 ? WithVariantNames(slowSite(port), areas) : slowSite(port);
    const QByteArray expected = uninterruptedFile(options, fileType);
    QVERIFY(expected.count("\r\n") > 12);
    QCOMPARE(expected.startsWith("\xEF\xBB\xBF"), utf8);
    QCOMPARE(expected.count(QStringLiteral("𠮷田　").toUtf8()), utf8 ? 2 : 0);

    RunFixture run(options);
    run.dialogs.fileType = fileType;
    run.choose(0, classes, 0, areas);
    run.start(pauseMs);

    // During a pause: a line has just been written, the next page waits its turn.
    QTRY_VERIFY_WITH_TIMEOUT(detailRequests(run.site) >= 3 && fileSize(run) > 0, 60000);
    const qint64 written = fileSize(run);
    QTRY_VERIFY(fileSize(run) > written);
    QTest::qWait(pauseMs / 3);
    run.dialogs.answers.enqueue(true);
    run.dialogs.answers.enqueue(true);
    run.ui->btnCancel->click();
    run.ui->btnCancel->click();
    QCOMPARE(run.waitForEnd(), RunOutcome::Cancelled);

    // While a page loads: the window is closed as SIGTERM closes it.
    continueRun(run);
    const int requested = detailRequests(run.site);
    QTRY_VERIFY_WITH_TIMEOUT(detailRequests(run.site) > requested + 1, 60000);
    run.window->closeConfirmed();
    QCOMPARE(run.waitForEnd(), RunOutcome::Closing);

    // Just after a line is written.
    run.reopenWindow();
    continueRun(run);
    const qint64 before = fileSize(run);
    QTRY_VERIFY_WITH_TIMEOUT(fileSize(run) > before, 60000);
    run.window->closeConfirmed();
    QCOMPARE(run.waitForEnd(), RunOutcome::Closing);

    // The process killed outright, in another process as a real program would be.
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), {ContinueArgument, run.folder.path()});
    QVERIFY(program.waitForStarted());
    const int requestedBefore = detailRequests(run.site);
    QTRY_VERIFY_WITH_TIMEOUT(detailRequests(run.site) >= requestedBefore + 3, 60000);
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished());

    // And to the end.
    run.reopenWindow();
    continueRun(run);
    run.dialogs.answers.enqueue(false); // do not open the file
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QCOMPARE(run.fileBytes(), expected);
    QCOMPARE(run.window->conditionsFiles().progressRecords().all().size(), 0);
}

// The directory puts up its access check in the middle of a run; the user
// passes it in the access-check window and continues.
void TestContinueEndToEnd::accessCheckThenContinue()
{
    const quint16 port = freePort();
    const QByteArray expected = uninterruptedFile(site(port));
    SiteOptions options = site(port);
    options.challengeAfter = 2; // from the third combination on
    RunFixture run(options);
    run.choose(0, classes, 0, areas);
    run.start(pauseMs);
    QCOMPARE(run.waitForEnd(), RunOutcome::Challenge);
    QVERIFY(fileSize(run) > 0);

    const Opening seen = openAccessCheck(*run.window, {passChallengeScript}, 2);
    QCOMPARE(seen.counts, (QList<int>{1, 2}));
    continueRun(run);
    run.dialogs.answers.enqueue(false); // do not open the file
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QCOMPARE(ReadCsvRows(run.fileBytes()), ReadCsvRows(expected));
    QCOMPARE(run.fileBytes(), expected);
}

void TestContinueEndToEnd::continueOnTheCommandLine_data()
{
    QTest::addColumn<QString>("interruption"); // how the first run stops
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QString>("fault");        // what happens before the continuation
    QTest::addColumn<int>("code");             // of the continuation
    QTest::addColumn<QString>("said");         // among its lines; {folder}: the program's, {lines}: the file's
    const QString check = QStringLiteral("access check");
    const QString whole = QStringLiteral("完了: {lines}行, 読み込めなかったページ 0件, {folder}/out.csv");
    const QString refusedAs = QStringLiteral(" 新しく取得するには、別のファイルを --output に指定して --continue を付けずに実行してください。");
    // Continued: the file ends as if never interrupted.
    QTest::newRow("from another working folder") << check << twoPrefectures << "another working folder" << 0 << whole;
    QTest::newRow("the file gone: a new run") << check << twoPrefectures << "file gone" << 0
                                              << "前回のファイルが見つからないか、記録より短くなっているため、続きから取得できません。 {folder}/out.csv 新しく取得します。";
    QTest::newRow("start position, stopped before the first entry")
        << "access check before the first entry"
        << QStringList{"--lawyers", "--class", "弁護士", "--area", "宮城県", "--area", "岐阜県", "--start", "6"} << QString()
        << 0 << whole;
    QTest::newRow("detail pages refused for a while, then back")
        << "detail pages refused" << twoPrefectures << QString() << 0 << whole;
    // Asked for an hour's rest: stopped after one more request, continued later.
    QTest::newRow("asked to wait an hour") << "asked to wait" << twoPrefectures << QString() << 0 << whole;
    QTest::newRow("a record older than 30 days, --continue-old") << check << twoPrefectures << "old record, continue-old"
                                                                 << 0 << whole;
    // Not continued: a new run, told of the run it replaces.
    QTest::newRow("a new run with --force") << check << twoPrefectures << "--force" << 0
                                            << "この条件で中断した取得（{folder}/out.csv、";
    // Continued, but the directory changed meanwhile: said, with a code of its own.
    QTest::newRow("list changed") << "detail pages refused" << twoPrefectures << "list changed" << 12
                                  << "中断の間にサイトの一覧が変わったため、取得漏れや重複があるかもしれません";
    // Refused: nothing changes.
    QTest::newRow("the file replaced") << check << twoPrefectures << "file replaced" << 67
                                       << "前回のファイルの場所に別のファイルかリンクがあるため、続きから取得できません。ファイルはそのままにします。 {folder}/out.csv"
                                              + refusedAs;
    QTest::newRow("replaced by a link") << check << twoPrefectures << "link" << 67
                                        << "前回のファイルの場所に別のファイルかリンクがあるため、続きから取得できません。";
    QTest::newRow("re-saved as UTF-8") << check << twoPrefectures << "utf-8" << 67
                                       << "前回のファイルが中断の後に変更されているため、続きから取得できません。";
    QTest::newRow("made read-only") << check << twoPrefectures << "read-only" << 67
                                    << "前回のファイルが読み取り専用になっているため、続きから取得できません。";
    QTest::newRow("the record naming another file") << check << twoPrefectures << "record names mine.csv" << 67
                                                    << "前回のファイルの場所に別のファイルかリンクがあるため、続きから取得できません。";
    QTest::newRow("--output naming another file") << check << twoPrefectures << "same name, another folder" << 64
                                                  << "中断した取得のファイルは {folder}/out.csv です。--output に同じファイルを指定してください。";
    QTest::newRow("a record older than 30 days") << check << twoPrefectures << "old record" << 68
                                                 << "この条件で中断した取得の記録は30日以上前のものです（{folder}/out.csv、";
    QTest::newRow("the same command without --continue") << check << twoPrefectures << "without --continue" << 73
                                                         << "{folder}/out.csv は既にあり、この条件で中断した取得のファイルです（out.csv、";
    QTest::newRow("unwritable configuration folder") << check << twoPrefectures << "unwritable configuration folder"
                                                     << 66 << "この条件で中断した取得の記録がないため、続きから取得できません。";
}

// "lodorin collect" stopped, then "--continue" after what a user may do
// meanwhile: where it goes on, the file is byte for byte an uninterrupted
// run's and the record is gone; where it may not, no file changes at all.
void TestContinueEndToEnd::continueOnTheCommandLine()
{
    QFETCH(QString, interruption);
    QFETCH(QStringList, conditions);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, said);
    static const quint16 port = freePort();
    const QByteArray expected = uninterruptedCollect(port, conditions);
    QVERIFY(expected.count("\r\n") > 3);

    CollectProgram program(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    const QString folder = QDir::cleanPath(program.path(QString()));
    const QString out = program.path("out.csv");
    QVERIFY(QDir(folder).mkdir("elsewhere"));
    if (fault == "unwritable configuration folder") {
        QVERIFY(QDir(folder).mkdir("config"));
        QFile inTheWay(program.path("config/lodorin"));
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    }

    // The first run, stopped: by the access check at the second prefecture
    // or at the first search, or ending with pages the site refused.
    SiteOptions stopping = site(port);
    if (interruption == "access check") {
        stopping.challengeAfter = 1;
    } else if (interruption == "access check before the first entry") {
        stopping.challengeFirst = 1;
    } else if (interruption == "asked to wait") {
        stopping.busyDetails = {DirectorySite(stopping).data().search(0, 0, "岐阜県", "", "").value(1)};
        stopping.busyStatus = 429;
        stopping.busyRetryAfter = "3600";
        stopping.busyTimes = -1;
    } else {
        stopping = [&] {
            SiteOptions refusing = site(port);
            refusing.refuseDetailsFrom = 2; // the second page and the one after it, three attempts each
            refusing.refusedDetails = 6;
            return refusing;
        }();
    }
    QString removedEntry;
    {
        DirectorySite faulty(stopping);
        QVERIFY(faulty.listen());
        const CollectProgram::Result first =
            program.collect(conditions + QStringList{"--output", "out.csv"}, {}, nullptr, folder);
        const QString lines = first.lines.join(u'\n');
        QCOMPARE(first.exitCode, interruption == "detail pages refused" ? 11 : interruption == "asked to wait" ? 13 : 9);
        if (interruption == "asked to wait") {
            // Its first answer unseen, the page is asked once more after a while, then the run stops.
            int asked = 0;
            for (const DirectorySite::Request &request : faulty.requests())
                asked += request.path.endsWith("/" + stopping.busyDetails.first()) ? 1 : 0;
            QCOMPARE(asked, 2);
            QVERIFY2(lines.contains("サイトから、しばらく時間を置くよう求められたため処理を中断しました。"), qPrintable(lines));
            QVERIFY2(first.lines.last().startsWith("サイトの指示で中断: "), qPrintable(lines));
        }
        if (interruption == "detail pages refused")
            QVERIFY2(first.lines.last().contains("読み込めなかったページ 2件, " + out + ", そのアドレスは "), qPrintable(lines));
        if (fault == "unwritable configuration folder")
            QVERIFY2(lines.contains("取得の記録を保存できませんでした。"), qPrintable(lines));
        removedEntry = faulty.data().search(0, 0, "群馬県", "", "").value(0);
    }
    const QByteArray left = FileBytes(out);
    if (interruption != "detail pages refused")
        QVERIFY(left.startsWith(expected.left(left.size())));
    if (fault != "unwritable configuration folder")
        QVERIFY(!onlyRecord(program).isEmpty());

    QStringList arguments = conditions + QStringList{"--output", "out.csv", "--continue"};
    QString workingFolder = folder;
    SiteOptions back = site(port);
    if (fault == "another working folder") {
        arguments.replaceInStrings(QRegularExpression("^out.csv$"), "../out.csv");
        workingFolder = program.path("elsewhere");
    } else if (fault == "same name, another folder") {
        workingFolder = program.path("elsewhere");
    } else if (fault == "file gone") {
        QVERIFY(QFile::remove(out));
    } else if (fault == "file replaced" || fault == "link") {
        QVERIFY(QFile::rename(out, program.path("kept.csv")));
        QFile other(program.path(fault == "link" ? "mine.csv" : "out.csv"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(fault == "link" ? QByteArray("私のファイル\r\n") : left);
        other.close();
        if (fault == "link")
            QVERIFY(QFile::link(program.path("mine.csv"), out));
    } else if (fault == "utf-8") {
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QStringDecoder codePage932("Shift_JIS");
        file.write(QString(codePage932(left)).toUtf8());
    } else if (fault == "read-only") {
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (fault == "record names mine.csv") {
        QFile mine(program.path("mine.csv"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write(left); // even the same bytes: another file
        mine.close();
        QFile record(onlyRecord(program));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray json = record.readAll().replace(out.toUtf8(), program.path("mine.csv").toUtf8());
        record.close();
        QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        record.write(json);
        arguments.replaceInStrings(QRegularExpression("^out.csv$"), "mine.csv");
    } else if (fault.startsWith("old record")) {
        QFile record(onlyRecord(program));
        QVERIFY(record.open(QIODevice::ReadWrite));
        QVERIFY(record.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime));
        if (fault.endsWith("continue-old"))
            arguments.replaceInStrings(QRegularExpression("^--continue$"), "--continue-old");
    } else if (fault == "list changed") {
        back.edits.removed = {removedEntry};
    } else if (fault == "without --continue") {
        arguments.removeAll("--continue");
    } else if (fault == "--force") {
        arguments.replaceInStrings(QRegularExpression("^--continue$"), "--force");
    }
    const QMap<QString, QByteArray> before = userFiles(program);

    DirectorySite directoryBack(back);
    QVERIFY(directoryBack.listen());
    const CollectProgram::Result continued = program.collect(arguments, {}, nullptr, workingFolder);
    const QString lines = continued.lines.join(u'\n');
    QCOMPARE(continued.exitCode, code);
    said.replace("{folder}", folder).replace("{lines}", QString::number(expected.count("\r\n") - 1));
    QVERIFY2(lines.contains(said), qPrintable(lines + "\nnot said: " + said));
    if (code != 0 && code != 12) {
        QCOMPARE(userFiles(program), before);
        return;
    }
    QVERIFY(onlyRecord(program).isEmpty());
    QVERIFY(!QFile::exists(program.path("out_未取得.txt")));
    if (code == 0) {
        QCOMPARE(FileBytes(out), expected);
        return;
    }
    // The entry read before the page refused went from the list meanwhile: the
    // run went on by count, as warned. Every line is an entry of the site, the
    // second prefecture whole.
    const QList<QStringList> rows = ReadCsvRows(FileBytes(out));
    for (const QStringList &row : rows)
        QVERIFY(ReadCsvRows(expected).contains(row));
    QCOMPARE(rows.mid(rows.size() - 3), ExpectedCsvRows(directoryBack, 0, {0}, {"岐阜県"}));
}

// Two runs of other conditions, each stopped: both are remembered, and each
// continues into its own file, which ends as an uninterrupted run's.
void TestContinueEndToEnd::twoInterruptedRunsBothContinue()
{
    static const quint16 port = freePort();
    const QStringList first = twoPrefectures;
    const QStringList second = twoPrefectures + QStringList{"--sort", "4"};
    const QByteArray firstWhole = uninterruptedCollect(port, first);
    const QByteArray secondWhole = uninterruptedCollect(port, second);
    QVERIFY(firstWhole.count("\r\n") > 3);
    QVERIFY(firstWhole != secondWhole);

    CollectProgram program(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    for (const auto &[conditions, name] : {std::pair{first, "first.csv"}, std::pair{second, "second.csv"}}) {
        SiteOptions stopping = site(port);
        stopping.challengeAfter = 1;
        DirectorySite faulty(stopping);
        QVERIFY(faulty.listen());
        QCOMPARE(program.collect(conditions + QStringList{"--output", program.path(name)}).exitCode, 9);
        QVERIFY(QFileInfo(program.path(name)).size() > CsvHeaderSize(CsvMode::Lawyer));
    }
    QCOMPARE(QDir(program.path("config/lodorin/progress")).entryList({"*.json"}, QDir::Files).size(), 2);

    DirectorySite directoryBack(site(port));
    QVERIFY(directoryBack.listen());
    for (const auto &[conditions, name] : {std::pair{first, "first.csv"}, std::pair{second, "second.csv"}})
        QCOMPARE(program.collect(conditions + QStringList{"--output", program.path(name), "--continue"}).exitCode, 0);
    QCOMPARE(FileBytes(program.path("first.csv")), firstWhole);
    QCOMPARE(FileBytes(program.path("second.csv")), secondWhole);
    QVERIFY(QDir(program.path("config/lodorin/progress")).entryList({"*.json"}, QDir::Files).isEmpty());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == ContinueArgument)
        return continueUntilKilled(QString::fromLocal8Bit(argv[2]));
    TestContinueEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_continue_e2e.moc"
