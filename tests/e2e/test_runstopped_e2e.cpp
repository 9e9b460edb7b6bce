// Runs of the real window against the imitation site on 127.0.0.1 that end
// early: cancelled, closed, terminated, or a file the disk no longer takes.
#include "runchecks.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestRunStoppedEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void cancelOnceThenTwice();
    void closingDuringRun();
    void terminationDuringRun();
    void closingWhileTheLastQuestionIsOpen();
    void writeFailureKeepsEarlierLines();
    void lateEventsAfterForcedCancel();
};

void TestRunStoppedEndToEnd::cancelOnceThenTwice()
{
    SiteOptions options = SmallSite(7);
    RunFixture run(options);
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(300);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 2, 30000);

    // Answered No: the run goes on.
    run.dialogs.answers.enqueue(false);
    run.ui->btnCancel->click();
    QVERIFY(run.ui->btnCancel->isEnabled());

    // First confirmed cancel: the run ends at its next event, and says what it left.
    const int before = int(run.dialogs.shown.size());
    run.dialogs.answers.enqueue(true);
    run.ui->btnCancel->click();
    QCOMPARE(run.waitForEnd(), RunOutcome::Cancelled);
    QCOMPARE(run.dialogs.shown.size(), before + 2); // the question and the end message
    QCOMPARE(run.dialogs.shown.last().text, "取得処理を中断しました。" + saved(run) + continueWay);
    const auto rows = run.writtenRows();
    QCOMPARE(rows, run.expectedRows(0, {0}, {"宮城県"}).mid(0, rows.size()));

    // While a page never answers, the first confirmed cancel ends the run at
    // once: the page not come holds nothing to keep.
    options.hangingDetail = run.site.data().search(0, 0, "宮城県", "", "").at(1);
    RunFixture hanging(options);
    hanging.choose(0, {0}, 0, {"宮城県"});
    hanging.start(30);
    QTRY_VERIFY_WITH_TIMEOUT(hanging.writtenRows().size() == 1, 30000);
    QTest::qWait(300);
    hanging.dialogs.answers.enqueue(true);
    hanging.ui->btnCancel->click();
    QCOMPARE(hanging.waitForEnd(1000), RunOutcome::Cancelled);
    QVERIFY(hanging.ui->btnAction->isEnabled());
    QCOMPARE(hanging.writtenRows().size(), 1);
}

void TestRunStoppedEndToEnd::closingDuringRun()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(300);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 1, 30000);
    run.dialogs.answers.enqueue(false);
    QVERIFY(!run.window->close());
    QVERIFY(run.ui->btnCancel->isEnabled());

    run.dialogs.answers.enqueue(true);
    QVERIFY(run.window->close());
    QCOMPARE(run.waitForEnd(1000), RunOutcome::Closing);
    const auto rows = run.writtenRows();
    QCOMPARE(rows, run.expectedRows(0, {0}, {"宮城県"}).mid(0, rows.size()));
    QFile ini(run.userIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("Category=100\r\n"));
}

void TestRunStoppedEndToEnd::terminationDuringRun()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(300);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 1, 30000);
    const int asked = int(run.dialogs.shown.size());
    run.window->closeConfirmed(); // what SIGTERM and SIGINT do
    QCOMPARE(run.waitForEnd(1000), RunOutcome::Closing);
    QCOMPARE(run.dialogs.shown.size(), asked);
    QVERIFY(!run.window->isVisible());
    QFile ini(run.userIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("[Config]"));
}

void TestRunStoppedEndToEnd::closingWhileTheLastQuestionIsOpen()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"沖縄県"});
    bool closed = false;
    run.dialogs.whileAsking = [&] { closed = run.window->close(); };
    run.dialogs.answers.enqueue(false);
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    // The run had ended: closing asks nothing more and keeps the conditions.
    QVERIFY(closed);
    QCOMPARE(run.dialogs.shown.size(), 1);
    QCOMPARE(run.dialogs.shown.last().text, completed(run));
    QFile ini(run.userIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("[Config]"));
}

void TestRunStoppedEndToEnd::writeFailureKeepsEarlierLines()
{
    // A real full disk: a small filesystem of its own holds the file.
    QTemporaryDir disk;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=8k", "lodorin-test", disk.path()}) != 0)
        QSKIP("mounting a small filesystem needs root");
    QFile filler(disk.filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(4096, 'x')); // leaves one page for the file
    filler.close();

    RunFixture run(SmallSite(7));
    run.setCsvPath(disk.filePath("out.csv"));
    run.choose(0, {0}, 0, {"大阪府"});
    run.start();
    const std::optional<RunOutcome> outcome = run.waitForEnd();
    const auto rows = run.writtenRows();
    const QByteArray bytes = run.fileBytes();
    QProcess::execute("umount", {disk.path()});
    QCOMPARE(outcome, RunOutcome::WriteFailed);
    // The reason comes from the system: the disk refused the line.
    QCOMPARE(run.dialogs.shown.last().text, "ファイルへの書き込みに失敗したため処理を中断しました。\n" + run.csvPath() + ": "
                                                + run.window->acquisitionRun().fileError() + "\n保存先: " + run.csvPath()
                                                + "（" + QLocale(QLocale::Japanese).toString(rows.size()) + "行）" + continueWay);
    QVERIFY(!run.window->acquisitionRun().fileError().isEmpty());
    QVERIFY(rows.size() > 3);
    QCOMPARE(rows, run.expectedRows(0, {0}, {"大阪府"}).mid(0, rows.size()));
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(run.ui->btnAction->isEnabled());
}

void TestRunStoppedEndToEnd::lateEventsAfterForcedCancel()
{
    RunFixture run(SmallSite(7));
    run.choose(0, {0}, 0, {"宮城県"});
    run.start(30);
    QTRY_VERIFY_WITH_TIMEOUT(run.writtenRows().size() >= 3, 30000);
    run.dialogs.answers.enqueue(true);
    run.dialogs.answers.enqueue(true);
    run.ui->btnCancel->click();
    run.ui->btnCancel->click();
    QCOMPARE(run.waitForEnd(1000), RunOutcome::Cancelled);
    const QByteArray cancelled = run.fileBytes();
    QTest::qWait(500); // whatever the browsers still had in hand arrives now
    QCOMPARE(run.fileBytes(), cancelled);

    // The next run at once is not disturbed by the previous one's leftovers.
    run.dialogs.answers.enqueue(false);
    run.start(30);
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QCOMPARE(run.writtenRows(), run.expectedRows(0, {0}, {"宮城県"}));
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestRunStoppedEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_runstopped_e2e.moc"
