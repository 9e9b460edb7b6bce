// Real copies of the program of one user, in one home folder (testhome.h),
// started in environments alike and apart, and against lock folders where the
// lock file cannot or may not be made.
#include "testhome.h"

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

bool MakeFolder(const QString &folder, mode_t mode)
{
    return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
}

// The process holds its lock on the file: what the system lists in /proc/locks,
// read without taking any lock that could turn the process away.
bool LockedBy(const QProcess &process, const QString &file)
{
    struct stat info;
    QFile locks("/proc/locks");
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; a waiter's line has "->" after its number.
    const QByteArray pid = QByteArray::number(process.processId());
    const QByteArray inode = ':' + QByteArray::number(qulonglong(info.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[4] == pid && fields[5].endsWith(inode))
            return true;
    }
    return false;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartEndsWithOne();
    void oneCopyWhateverTheEnvironment_data();
    void oneCopyWhateverTheEnvironment();
    void killedCopyDoesNotBlock();
    void versionTakesNoLock();
    void conditionsSavedOnTerminate();
    void lockPlaces_data();
    void lockPlaces();

private:
    void start(QProcess &process, const QProcessEnvironment &changes = {});
    QString lockFolder() const { return home->filePath(".local/state/lodorin"); }
    QString lockFile() const { return lockFolder() + "/Lodorin_Search"; }
    QTemporaryDir *runtime = nullptr;
    QTemporaryDir *program = nullptr;
    QTemporaryDir *home = nullptr; // the user's, as the password database names it
};

void TestSingleInstance::init()
{
    runtime = new QTemporaryDir;
    program = new QTemporaryDir;
    home = new QTemporaryDir;
    // The program finds db/ beside its executable, so it runs from a copy of its own.
    QVERIFY(QFile::copy(LODORIN_PROGRAM, program->filePath("lodorin")));
    QVERIFY(QDir(program->path()).mkdir("db"));
    QVERIFY(QFile::copy(LODORIN_AREA_DB, program->filePath("db/bnx_data.db")));
}

void TestSingleInstance::cleanup()
{
    delete runtime;
    delete program;
    delete home;
}

void TestSingleInstance::start(QProcess &process, const QProcessEnvironment &changes)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("XDG_CONFIG_HOME", runtime->filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    SetTestHome(env, home->path());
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
    QTRY_VERIFY_WITH_TIMEOUT(LockedBy(first, lockFile()), 10000);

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
    QTRY_VERIFY_WITH_TIMEOUT(LockedBy(third, lockFile()), 10000);
    third.terminate();
    QVERIFY(third.waitForFinished(10000));
}

void TestSingleInstance::oneCopyWhateverTheEnvironment_data()
{
    QTest::addColumn<QString>("runtimeFolders"); // $XDG_RUNTIME_DIR: "shared", "first only", "second only" or "apart"
    QTest::addColumn<bool>("tempApart"); // $TMPDIR
    // The runtime and temporary folders named alike, relative, so that they
    // are the copies' own only by the working folder.
    QTest::addColumn<bool>("workingFoldersApart");
    QTest::addColumn<bool>("homeApart"); // $HOME; the password database names one home all the same
    QTest::newRow("runtime folder for the first only") << "first only" << false << false << false;
    QTest::newRow("runtime folder for the second only") << "second only" << false << false << false;
    QTest::newRow("runtime folders apart") << "apart" << false << false << false;
    QTest::newRow("temporary folders apart") << "shared" << true << false << false;
    QTest::newRow("working folders apart") << "apart" << true << true << false;
    QTest::newRow("HOME apart") << "shared" << false << false << true;
    // The window in a desktop session, then "lodorin collect" from cron.
    QTest::newRow("a session and cron") << "first only" << true << true << true;
}

// The same user started twice, in environments that differ: the second finds
// the first's lock and ends as it does beside a copy started alike.
void TestSingleInstance::oneCopyWhateverTheEnvironment()
{
    QFETCH(QString, runtimeFolders);
    QFETCH(bool, tempApart);
    QFETCH(bool, workingFoldersApart);
    QFETCH(bool, homeApart);
    QTemporaryDir places;
    QProcessEnvironment changes[2];
    QProcess copies[2];
    for (int i = 0; i < 2; ++i) {
        const QString own = places.filePath(QString::number(i));
        for (const char *folder : {"runtime", "tmp", "work", "home"})
            QVERIFY(MakeFolder(own + '/' + folder, 0700));
        const QString shared = places.filePath("0");
        const auto folder = [&](const QString &name, bool apart) {
            return workingFoldersApart ? "../" + name : (apart ? own : shared) + '/' + name;
        };
        const bool runtimeSet = runtimeFolders == "shared" || runtimeFolders == "apart"
                                || runtimeFolders == (i == 0 ? "first only" : "second only");
        changes[i].insert("XDG_RUNTIME_DIR", runtimeSet ? folder("runtime", runtimeFolders == "apart") : QString());
        changes[i].insert("TMPDIR", folder("tmp", tempApart));
        changes[i].insert("HOME", (homeApart ? own : shared) + "/home");
        copies[i].setWorkingDirectory((workingFoldersApart ? own : shared) + "/work");
    }

    start(copies[0], changes[0]);
    QTRY_VERIFY_WITH_TIMEOUT(LockedBy(copies[0], lockFile()), 10000);
    start(copies[1], changes[1]);
    QVERIFY(copies[1].waitForFinished(10000));
    QCOMPARE(copies[1].exitCode(), 1);
    QCOMPARE(copies[1].readAllStandardError(), QByteArray());
    QCOMPARE(copies[0].state(), QProcess::Running);
    copies[0].terminate();
    QVERIFY(copies[0].waitForFinished(10000));
    QCOMPARE(copies[0].exitCode(), 0);
}

// --version answers even while another copy runs, and opens nothing.
void TestSingleInstance::versionTakesNoLock()
{
    QProcess first;
    start(first);
    QTRY_VERIFY_WITH_TIMEOUT(LockedBy(first, lockFile()), 10000);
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
    QTRY_VERIFY_WITH_TIMEOUT(LockedBy(first, lockFile()), 10000);
    first.kill();
    QVERIFY(first.waitForFinished(5000));

    QProcess next;
    start(next);
    QTRY_VERIFY_WITH_TIMEOUT(LockedBy(next, lockFile()), 10000);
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
    QTest::addColumn<QString>("place"); // what is at .local/state/lodorin in the home, or elsewhere
    QTest::addColumn<bool>("locked"); // else the user is told that no lock could be made
    QTest::newRow("missing, the folders above too: made private") << "missing" << true;
    QTest::newRow("private") << "private" << true;
    QTest::newRow("cannot be made: a file in the way") << "file in the way" << false;
    QTest::newRow("unwritable") << "unwritable" << false;
    QTest::newRow("open to others") << "open to others" << false;
    QTest::newRow("writable by the group") << "writable by the group" << false;
    QTest::newRow("a link to a private folder") << "link" << false;
    QTest::newRow("the lock file a link") << "lock file link" << false;
    QTest::newRow("another user's") << "another user's" << false;
    // What once kept a user without a runtime folder from starting at all.
    QTest::newRow("another user's lodorin-UID in the temporary folder") << "another user's in tmp" << true;
}

// The lock folder is made private where it is missing and used where it is the
// user's alone; anywhere else the user is told why the program does not start.
void TestSingleInstance::lockPlaces()
{
    QFETCH(QString, place);
    QFETCH(bool, locked);
    QTemporaryDir places;
    const QString temp = places.filePath("tmp");
    QVERIFY(QDir().mkpath(temp));
    QProcessEnvironment env;
    env.insert("TMPDIR", temp);
    const uid_t anotherUser = 65534;
    if (place.startsWith("another user's") && ::getuid() != 0)
        QSKIP("a folder of another user is made by root only");
    if (place == "private")
        QVERIFY(MakeFolder(lockFolder(), 0700));
    if (place == "file in the way") {
        QFile file(home->filePath(".local"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (place == "unwritable")
        QVERIFY(BlockLockFile(lockFolder()));
    if (place == "open to others")
        QVERIFY(MakeFolder(lockFolder(), 0777));
    if (place == "writable by the group")
        QVERIFY(MakeFolder(lockFolder(), 0770));
    if (place == "link") {
        QVERIFY(MakeFolder(places.filePath("elsewhere"), 0700));
        QVERIFY(QDir().mkpath(home->filePath(".local/state")));
        QVERIFY(QFile::link(places.filePath("elsewhere"), lockFolder()));
    }
    if (place == "lock file link") {
        QVERIFY(MakeFolder(lockFolder(), 0700));
        QVERIFY(QFile::link(places.filePath("elsewhere"), lockFile()));
    }
    if (place == "another user's") {
        QVERIFY(MakeFolder(lockFolder(), 0700));
        QCOMPARE(::chown(QFile::encodeName(lockFolder()).constData(), anotherUser, anotherUser), 0);
    }
    if (place == "another user's in tmp") {
        const QString fallback = temp + QStringLiteral("/lodorin-%1").arg(::getuid());
        QVERIFY(MakeFolder(fallback, 0700));
        QCOMPARE(::chown(QFile::encodeName(fallback).constData(), anotherUser, anotherUser), 0);
        env.insert("XDG_RUNTIME_DIR", QString());
    }

    QProcess copy;
    start(copy, env);
    if (locked) {
        QTRY_VERIFY_WITH_TIMEOUT(LockedBy(copy, lockFile()), 10000);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(lockFolder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        copy.terminate();
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitCode(), 0);
    } else {
        const QByteArray message = ("起動に必要なロックファイルを作成できませんでした。\n" + lockFolder()).toUtf8();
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
    // Writable again, so that the home can go.
    QFile::setPermissions(lockFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
