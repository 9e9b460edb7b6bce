// The real program started from a terminal: the usage, the version, the
// window refused without a desktop session with a word on what to use
// instead, and started quietly with one.
#include "testhome.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Result
{
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
    bool homeUntouched = false; // no lock, no conditions, no browser data made
};

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

    // No display of any kind; a home of its own, where the lock would land were it taken.
    static Result run(const QStringList &arguments)
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        SetTestHome(env, home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(LODORIN_PROGRAM, arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus(), process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError()),
                QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)};
    }

private slots:
    void help_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("long") << "--help";
        QTest::newRow("short") << "-h";
    }

    void help()
    {
        QFETCH(QString, argument);
        const Result result = run({argument});
        QCOMPARE(result.exitStatus, QProcess::NormalExit);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QString());
        QVERIFY2(result.out.startsWith("使い方"), qPrintable(result.out));
        // Both forms, and the options of collect.
        QVERIFY2(result.out.contains("\n  lodorin  "), qPrintable(result.out));
        QVERIFY2(result.out.contains("lodorin collect"), qPrintable(result.out));
        QVERIFY2(result.out.contains("--output"), qPrintable(result.out));
        QVERIFY2(result.out.contains("--continue"), qPrintable(result.out));
        QVERIFY2(result.out.contains("--continue-old"), qPrintable(result.out));
        QVERIFY2(result.out.contains("--force"), qPrintable(result.out));
        // The exit codes, each on a line of its own.
        for (const char *code : {"\n   0  ", "\n   9  ", "\n  11  ", "\n  12  ", "\n  64  ", "\n  68  ", "\n  73  "})
            QVERIFY2(result.out.contains(QString::fromLatin1(code)), code);
        QVERIFY2(result.out.contains("\n終了コード:\n"), qPrintable(result.out));
        QVERIFY2(result.out.contains("--encoding <NAME>"), qPrintable(result.out));
        // Qt's own headings in Japanese as well.
        QVERIFY2(!result.out.contains("Options"), qPrintable(result.out));
        QVERIFY(result.homeUntouched);
    }

    void withoutDesktopSession()
    {
        const Result result = run({});
        QCOMPARE(result.exitStatus, QProcess::NormalExit);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.endsWith(u'\n') && result.err.count(u'\n') == 1, qPrintable(result.err));
        QVERIFY2(result.err.contains("デスクトップのセッション"), qPrintable(result.err));
        QVERIFY2(result.err.contains("lodorin collect"), qPrintable(result.err));
        QVERIFY(result.homeUntouched);
    }

    // Started from a terminal, the window writes nothing there: neither Qt's
    // notes (a runtime folder not set, say) nor the browser engine's report.
    void windowStartsQuietly()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("XDG_RUNTIME_DIR");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        SetTestHome(env, home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(LODORIN_PROGRAM, {});
        QVERIFY(process.waitForStarted());
        QVERIFY(!process.waitForFinished(8000)); // the window stays
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    }

    void version()
    {
        const Result result = run({"--version"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QString("lodorin " LODORIN_VERSION "\n"));
        QVERIFY(result.homeUntouched);
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "test_programstart.moc"
