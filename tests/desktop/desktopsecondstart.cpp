// The program started again while it runs: a window that runs comes forward
// wherever it was (minimised, behind another window, on another desktop), a "lodorin collect" that runs is named in a message; no
// second copy ever runs.
#include "testdesktop.h"

#include "xinput.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <QtTest>

namespace {

const QString runningFirstLine = "Lodorin が既に実行中です。\nlodorin collect が次のファイルに取得しています: ";
const QString runningAdvice = "\n取得が終わると、ウィンドウを開けるようになります。";

Layouts::MessageBoxLook runningNotice(const QString &text)
{
    return {QMessageBox::Information, runningCaption, text, QMessageBox::Ok, QMessageBox::Ok, {{QMessageBox::Ok, "OK"}}};
}

bool Xdotool(const QStringList &arguments)
{
    return QProcess::execute("xdotool", arguments) == 0;
}

} // namespace

void TestDesktop::secondStartBringsTheWindowForward_data()
{
    QTest::addColumn<QStringList>("away"); // what xdotool does to the window first
    QTest::newRow("minimised") << QStringList{"windowminimize", "{window}"};
    QTest::newRow("on another desktop") << QStringList{"set_desktop", "1"};
    QTest::newRow("behind another window") << QStringList(); // the other window, clicked, is above it
}

// The window is out of sight; the program, started again, shows no window of
// its own and ends with 1, and the window is back in front with the keyboard,
// on the desktop the user is on.
void TestDesktop::secondStartBringsTheWindowForward()
{
    QFETCH(QStringList, away);
    Windows seen;
    const XWindow main = named(look(), mainCaption);
    mainWindow = XWindow(); // it leaves the screen for a while
    // Another window with the keyboard, as the user's mail or spreadsheet.
    QWidget other;
    other.setWindowTitle(otherCaption);
    other.setGeometry(0, 0, 900, 700);
    other.show();
    QVERIFY(waitFor([](const Windows &w) { return captions(w).contains(otherCaption); }, &seen, 10000));
    QVERIFY(XInput::click(named(seen, otherCaption).client.center()));
    QVERIFY(waitForFocus(named(seen, otherCaption)));
    for (QString &argument : away)
        argument.replace("{window}", QString::number(main.id));
    if (!away.isEmpty()) {
        QVERIFY(Xdotool(away));
        QVERIFY(waitFor([](const Windows &w) { return !captions(w).contains(mainCaption); }, &seen, 10000));
    }

    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.setWorkingDirectory(programFolder.path());
    second.start(programFolder.filePath("lodorin"), {});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(second.readAllStandardError(), QByteArray());

    // In its place, once the window manager's animation of a restore has ended.
    QVERIFY(waitFor([&](const Windows &w) { return x.activeWindow() == main.id && named(w, mainCaption).frame == main.frame; },
                    &seen, 10000));
    other.close();
    // The window came to the desktop the user is on; both go back to the first.
    QVERIFY(Xdotool({"set_desktop_for_window", QString::number(main.id), "0"}));
    QVERIFY(Xdotool({"set_desktop", "0"}));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QVERIFY(waitForFocus(main));
    mainWindow = main;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// While "lodorin collect" runs, the program started from the menu says what
// it collects and how far it is, and ends with 1 once the user has read it;
// the collection goes on.
void TestDesktop::secondStartWhileCollectRuns()
{
    const QString prefecture = choosePrefecture(30);
    QVERIFY(!prefecture.isEmpty());
    DesktopSession::stop(program);
    mainWindow = XWindow();
    QProcess collect;
    DesktopSession::killWithParent(collect);
    collect.setProcessEnvironment(programEnvironment());
    collect.setWorkingDirectory(programFolder.path());
    const QString csvPath = QDir(outputFolder.path()).filePath("collect-running.csv");
    collect.start(programFolder.filePath("lodorin"),
                  {"collect", "--class", "弁護士", "--area", prefecture, "--output", csvPath});
    QVERIFY(collect.waitForStarted());
    // Once it has read a detail page, it has taken the lock and answers.
    QTRY_VERIFY_WITH_TIMEOUT(writtenRows(csvPath).size() >= 1, 60000);

    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(programFolder.filePath("lodorin"), {});
    XWindow box;
    QImage picture;
    QVERIFY(drawn(runningCaption, &box, &picture));
    QVERIFY(waitForFocus(box));
    QByteArray said;
    QTRY_VERIFY((said += program.readAllStandardError()).endsWith('\n'));
    const QString text = QString::fromUtf8(said).chopped(1);
    QVERIFY2(text.startsWith(runningFirstLine + csvPath + "\n弁護士 - " + prefecture + " : "), qPrintable(text));
    QVERIFY2(text.endsWith(runningAdvice), qPrintable(text));
    QVERIFY(showsTwin(box, Layouts::messageBox(runningNotice(text)),
                      Layouts::messageBox(runningNotice(QString(text).replace(prefecture, "北海道")))));
    QCOMPARE(captions(look()), QStringList{runningCaption});

    QVERIFY(XInput::key("Return"));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(collect.state(), QProcess::Running);
    const qsizetype before = writtenRows(csvPath).size();
    QTRY_VERIFY_WITH_TIMEOUT(writtenRows(csvPath).size() > before, 20000);

    collect.terminate();
    QVERIFY(collect.waitForFinished(30000));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QVERIFY(startProgram());
    mainWindow = named(look(), mainCaption);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}
