// Runs interrupted in the ways a long run meets, each continued from where it
// stopped: the file ends byte for byte as the file of a run never interrupted.
#include "accesscheckdriver.h"
#include "runfixture.h"
#include "runoutcomeprinting.h"
#include "sitecsv.h"

#include "run/acquisitionrun.h"
#include "shell/frmmain.h"
#include "webengine/hiddenbrowsers.h"
#include "webengine/browserprofile.h"

#include <QApplication>
#include <QFileInfo>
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
    TFrmMain window(folder, dialogs, &profile, HiddenBrowsers(profile));
    QObject::connect(&window, &TFrmMain::conditionsApplied, &window, [&] {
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
    QVERIFY(!QFile::exists(run.window->conditionsFiles().progressRecord()));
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == ContinueArgument)
        return continueUntilKilled(QString::fromLocal8Bit(argv[2]));
    TestContinueEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_continue_e2e.moc"
