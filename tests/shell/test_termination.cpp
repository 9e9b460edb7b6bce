// SIGTERM while a dialog of the program is open: the program itself (its
// probe build, driven from inside up to the dialog) against the imitation site.
#include "directorysite.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    void endsWhateverDialogIsOpen_data();
    void endsWhateverDialogIsOpen();
};

void TestTermination::endsWhateverDialogIsOpen_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("filePresent"); // the output file is there before
    QTest::addColumn<QString>("dialogText"); // the start of the open dialog's text or title
    QTest::addColumn<QByteArray>("category"); // as saved in the user's bnx.ini
    QTest::newRow("refusal notice") << "notice" << false << "情報取得の弁護士・法人区分は1つ以上" << QByteArray("000");
    QTest::newRow("save dialog") << "save-dialog" << false << "取得情報の保存先を指定してください" << QByteArray("100");
    QTest::newRow("question before replacing") << "replace-question" << true << "out.csv" << QByteArray("100");
    QTest::newRow("cancel question during a run") << "cancel-question" << false << "取得処理を終了します。"
                                                  << QByteArray("100");
    QTest::newRow("close question during a run") << "close-question" << false << "取得処理の実行中ですが終了しますか？"
                                                 << QByteArray("100");
    QTest::newRow("question at the run's end") << "end-question" << false << "弁護士情報の取得処理が完了しました。"
                                               << QByteArray("100");
}

void TestTermination::endsWhateverDialogIsOpen()
{
    QFETCH(QString, scenario);
    QFETCH(bool, filePresent);
    QFETCH(QString, dialogText);
    QFETCH(QByteArray, category);

    SiteOptions options;
    options.lawyers = 300;
    options.corporations = 10;
    options.perPage = 5;
    DirectorySite site(options);
    QVERIFY(site.listen());

    // The program finds db/ beside its executable, so it runs from a copy of its own.
    QTemporaryDir program, home;
    QVERIFY(QFile::copy(LODORIN_PROBE, program.filePath("lodorin")));
    QVERIFY(QDir(program.path()).mkdir("db"));
    QVERIFY(QFile::copy(LODORIN_AREA_DB, program.filePath("db/bnx_data.db")));
    QFile ini(program.filePath("db/bnx.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Site]\r\nOrigin=" + site.origin().toEncoded() + "\r\n");
    ini.close();
    const QString csv = program.filePath("out.csv");
    if (filePresent) {
        QFile present(csv);
        QVERIFY(present.open(QIODevice::WriteOnly));
    }

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", home.path());
    SetTestHome(env, home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    probe.setProcessEnvironment(env);
    probe.start(program.filePath("lodorin"), {scenario, csv});
    QVERIFY(probe.waitForStarted());
    QSignalSpy output(&probe, &QProcess::readyReadStandardOutput);
    QByteArray announced;
    while (!announced.contains('\n') && (output.wait(60000) || probe.bytesAvailable()))
        announced += probe.readAllStandardOutput();
    QVERIFY2(announced.startsWith("open: " + dialogText.toUtf8()), announced.constData());

    QSignalSpy finished(&probe, &QProcess::finished);
    probe.terminate(); // SIGTERM
    QVERIFY(finished.wait(10000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QFile saved(home.filePath("config/lodorin/bnx.ini"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("Category=" + category + "\r\n"));
    // A file the run wrote is closed as at a confirmed close: whole lines only.
    QFile written(csv);
    if (QStringList{"cancel-question", "close-question", "end-question"}.contains(scenario)) {
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY(bytes.count("\r\n") >= 2);
        QVERIFY(bytes.endsWith("\r\n"));
    }
}

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
