// Two real copies of the program against one runtime folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartEndsWithOne();
    void killedCopyDoesNotBlock();
    void conditionsSavedOnTerminate();

private:
    void start(QProcess &process);
    QTemporaryDir *runtime = nullptr;
    QTemporaryDir *program = nullptr;
};

void TestSingleInstance::init()
{
    runtime = new QTemporaryDir;
    program = new QTemporaryDir;
    // The program finds db/ beside its executable, so it runs from a copy of its own.
    QVERIFY(QFile::copy(LODORIN_PROGRAM, program->filePath("lodorin")));
    QVERIFY(QDir(program->path()).mkdir("db"));
    QVERIFY(QFile::copy(LODORIN_AREA_DB, program->filePath("db/bnx_data.db")));
}

void TestSingleInstance::cleanup()
{
    delete runtime;
    delete program;
}

void TestSingleInstance::start(QProcess &process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program->filePath("lodorin"), {});
    QVERIFY(process.waitForStarted());
}

void TestSingleInstance::secondStartEndsWithOne()
{
    QProcess first;
    start(first);
    QTest::qWait(1000);

    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);

    // Released on the way out: the next start runs.
    QProcess third;
    start(third);
    QVERIFY(!third.waitForFinished(2000));
    third.terminate();
    QVERIFY(third.waitForFinished(10000));
}

void TestSingleInstance::killedCopyDoesNotBlock()
{
    QProcess first;
    start(first);
    QTest::qWait(1000);
    first.kill();
    QVERIFY(first.waitForFinished(5000));

    QProcess next;
    start(next);
    QVERIFY(!next.waitForFinished(2000));
    next.terminate();
    QVERIFY(next.waitForFinished(10000));
    QCOMPARE(next.exitCode(), 0);
}

void TestSingleInstance::conditionsSavedOnTerminate()
{
    QProcess copy;
    start(copy);
    QTest::qWait(1000);
    ::kill(pid_t(copy.processId()), SIGINT);
    QVERIFY(copy.waitForFinished(10000));
    QFile ini(program->filePath("db/bnx.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("Category=000\r\n"));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
