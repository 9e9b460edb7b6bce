// Real copies of the program against one runtime folder, and against places
// where the lock file cannot be made.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes a folder the lock file cannot be made in, even by root: read-only,
// with a folder in the lock file's place.
bool BlockLockFile(const QString &folder)
{
    return QDir().mkpath(folder + "/Lodorin_Search")
           && QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartEndsWithOne();
    void killedCopyDoesNotBlock();
    void versionTakesNoLock();
    void conditionsSavedOnTerminate();
    void lockPlaces_data();
    void lockPlaces();

private:
    void start(QProcess &process, const QProcessEnvironment &changes = {});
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

void TestSingleInstance::start(QProcess &process, const QProcessEnvironment &changes)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("XDG_CONFIG_HOME", runtime->filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString &name : changes.keys()) {
        if (changes.value(name).isEmpty())
            env.remove(name);
        else
            env.insert(name, changes.value(name));
    }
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
    QCOMPARE(second.readAllStandardError(), QByteArray());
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

// --version answers even while another copy runs, and opens nothing.
void TestSingleInstance::versionTakesNoLock()
{
    QProcess first;
    start(first);
    QTRY_VERIFY(QFile::exists(runtime->filePath("Lodorin_Search")));
    QProcess version;
    version.start(program->filePath("lodorin"), {"--version"});
    QVERIFY(version.waitForFinished(10000));
    QCOMPARE(version.exitCode(), 0);
    QCOMPARE(version.readAllStandardOutput(), QByteArray("lodorin " LODORIN_VERSION "\n"));
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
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
    QFile ini(runtime->filePath("config/lodorin/bnx.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("Category=000\r\n"));
    QVERIFY(!QFile::exists(program->filePath("db/bnx.ini"))); // beside the program nothing is written
}

void TestSingleInstance::lockPlaces_data()
{
    QTest::addColumn<QString>("runtimeFolder"); // "missing", "cannot be made", "unwritable" or "unset"
    QTest::addColumn<QString>("fallbackFolder"); // "missing", "unwritable" or "open to others"
    QTest::addColumn<QString>("lockedIn"); // "runtime", "fallback"; empty: nowhere
    QTest::newRow("runtime folder missing: made") << "missing" << "missing" << "runtime";
    QTest::newRow("runtime folder cannot be made") << "cannot be made" << "missing" << "fallback";
    QTest::newRow("runtime folder unwritable") << "unwritable" << "missing" << "fallback";
    QTest::newRow("runtime folder and fallback unwritable") << "unwritable" << "unwritable" << "";
    QTest::newRow("no runtime folder, fallback unwritable") << "unset" << "unwritable" << "";
    // Made beforehand by someone else, say: anyone may put a lock there.
    QTest::newRow("no runtime folder, fallback open to others") << "unset" << "open to others" << "";
}

// Where the runtime folder cannot hold the lock, the private folder in the
// temporary folder does, for every copy; where neither can, the user is told
// why the program does not start.
void TestSingleInstance::lockPlaces()
{
    QFETCH(QString, runtimeFolder);
    QFETCH(QString, fallbackFolder);
    QFETCH(QString, lockedIn);
    QTemporaryDir places;
    QString runtimePath = places.filePath("runtime");
    const QString temp = places.filePath("tmp");
    const QString fallback = temp + QStringLiteral("/lodorin-%1").arg(::getuid());
    QVERIFY(QDir().mkpath(temp));
    if (runtimeFolder == "unwritable")
        QVERIFY(BlockLockFile(runtimePath));
    if (runtimeFolder == "cannot be made") {
        QFile file(places.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly)); // a file where a folder would have to be
        runtimePath = places.filePath("file/runtime");
    }
    if (fallbackFolder == "unwritable")
        QVERIFY(BlockLockFile(fallback));
    if (fallbackFolder == "open to others")
        QVERIFY(QDir().mkpath(fallback) && ::chmod(QFile::encodeName(fallback).constData(), 0777) == 0);
    QProcessEnvironment env;
    env.insert("XDG_RUNTIME_DIR", runtimeFolder == "unset" ? QString() : runtimePath);
    env.insert("TMPDIR", temp);

    QProcess copy;
    start(copy, env);
    if (!lockedIn.isEmpty()) {
        QVERIFY(!copy.waitForFinished(2000));
        QVERIFY(QFileInfo(QDir(lockedIn == "runtime" ? runtimePath : fallback).filePath("Lodorin_Search")).isFile());
        // A second copy finds the lock where the first holds it, and ends without a word.
        QProcess second;
        start(second, env);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(second.readAllStandardError(), QByteArray());
        copy.terminate();
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitCode(), 0);
    } else {
        const QStringList tried = runtimeFolder == "unset" ? QStringList{fallback} : QStringList{runtimePath, fallback};
        const QByteArray message = ("起動に必要なロックファイルを作成できませんでした。\n" + tried.join('\n')).toUtf8();
        QSignalSpy errorOutput(&copy, &QProcess::readyReadStandardError);
        QByteArray said;
        while (!said.contains(message) && errorOutput.wait(10000))
            said += copy.readAllStandardError();
        QVERIFY2(said.contains(message), said.constData());
        // The message box is open until it is answered, or the program is told to end.
        QTest::qWait(500);
        QCOMPARE(copy.state(), QProcess::Running);
        copy.terminate();
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 1);
    }
    // Writable again, so that the temporary folder can go.
    for (const QString &folder : {runtimePath, fallback})
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
