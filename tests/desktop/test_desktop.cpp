// The real program on a real X display with a window manager, driven from
// outside by mouse and keyboard: one run into a file, the faults a user meets
// (desktopfaults.cpp), then the access-check window and the compare dialog
// (desktopcompare.cpp).
//
// With LODORIN_PICTURES=FOLDER the test also writes the pictures of the README there.
#include "testdesktop.h"

#include "shell/checklistbox.h"
#include "shell/lodorinapplication.h"
#include "sitecsv.h"
#include "testhome.h"
#include "xinput.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>

namespace {

const QStringList allCaptions = {mainCaption,   saveCaption,         endCaption,         errorCaption,
                                  accessCaption, compareCaption, earlierFileCaption, laterFileCaption};
// The size the hidden browsers had as windows of their own.
const QSize browserWindowSize(1280, 900);

} // namespace

Layouts::MessageBoxLook endQuestion(const QString &text, const QString &yes, const QString &no)
{
    return {QMessageBox::Question, endCaption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
            {{QMessageBox::Yes, yes}, {QMessageBox::No, no}}};
}

// Every look at the display checks what must hold at all times.
Windows TestDesktop::look()
{
    const Windows windows = x.viewableWindows(program.processId());
    auto fault = [this](const QString &text) {
        if (!faults.contains(text))
            faults.append(text);
    };
    if (x.viewableWindowsOfSize(browserWindowSize) > 0)
        fault("a viewable window of 1280×900");
    for (const XWindow &window : windows) {
        if (!window.popup && !allCaptions.contains(window.caption))
            fault(QString("a window captioned \"%1\"").arg(window.caption));
    }
    if (mainWindow.id != 0) {
        const XWindow now = named(windows, mainCaption);
        if (now.id != mainWindow.id || now.frame != mainWindow.frame)
            fault(QString("the main window left its place %1,%2 (window %3): now %4,%5 (window %6)")
                      .arg(mainWindow.frame.x())
                      .arg(mainWindow.frame.y())
                      .arg(mainWindow.id)
                      .arg(now.frame.x())
                      .arg(now.frame.y())
                      .arg(now.id));
    }
    return windows;
}

// Polls the display; the event loop runs in between, so the site keeps serving.
bool TestDesktop::waitFor(const std::function<bool(const Windows &)> &done, Windows *seen, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        *seen = look();
        if (done(*seen))
            return true;
        if (program.state() == QProcess::NotRunning) {
            qWarning() << "the program ended:" << program.exitStatus() << "exit code" << program.exitCode();
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
}

bool TestDesktop::waitForCaptions(const QStringList &expected, Windows *seen, int timeoutMs)
{
    const QStringList wanted = sorted(expected);
    if (waitFor([&wanted](const Windows &w) { return captions(w) == wanted && popups(w) == 0; }, seen, timeoutMs))
        return true;
    qWarning() << "expected" << wanted << "saw" << captions(*seen) << "and" << popups(*seen) << "popups";
    return false;
}

// Clicks and keys go to a window only once it has the focus.
bool TestDesktop::waitForFocus(const XWindow &window)
{
    Windows seen;
    if (waitFor([this, &window](const Windows &) { return x.activeWindow() == window.id; }, &seen))
        return true;
    qWarning() << window.caption << "did not get the focus";
    return false;
}

// A dialog opens over the main window, wherever the user put that.
bool TestDesktop::overMainWindow(const XWindow &dialog)
{
    const QRect main = named(look(), mainCaption).frame;
    if (main.contains(dialog.frame.center()))
        return true;
    qWarning() << dialog.caption << dialog.frame << "is not over the main window at" << main;
    return false;
}

bool TestDesktop::serve(const SiteOptions &options)
{
    SiteOptions onSamePort = options;
    onSamePort.port = site ? site->port() : 0;
    site.reset();
    site = std::make_unique<DirectorySite>(onSamePort);
    return site->listen();
}

void TestDesktop::initTestCase()
{
    QVERIFY(x.isOpen());
    QVERIFY(serve(smallDirectory));
    QVERIFY(programFolder.isValid() && outputFolder.isValid() && runtimeFolder.isValid());
    QFile::setPermissions(runtimeFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The twin window reads conditions too: from a folder of this test's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(runtimeFolder.filePath("twin-config")));

    // The program finds db/ beside its executable, so it runs from a copy of its own.
    QVERIFY(QFile::copy(LODORIN_PROGRAM, programFolder.filePath("lodorin")));
    QVERIFY(QDir(programFolder.path()).mkdir("db"));
    QVERIFY(QFile::copy(LODORIN_AREA_DB, programFolder.filePath("db/bnx_data.db")));
    QFile ini(programFolder.filePath("db/bnx.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Site]\r\nOrigin=" + site->origin().toString().toUtf8() + "\r\n");
    ini.close();

    layout = std::make_unique<TFrmMain>(programFolder.path(), layoutDialogs, nullptr, BrowserFactory());
    ui = std::make_unique<MainWindowControls>(layout.get());
    layout->setAttribute(Qt::WA_DontShowOnScreen);
    layout->show();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("DISPLAY", QString::fromLatin1(session.display()));
    env.insert("HOME", session.home());
    env.insert("XDG_DATA_HOME", QDir(session.home()).filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
    SetTestHome(env, session.home());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(programFolder.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    DesktopSession::killWithParent(program);
    program.start(programFolder.filePath("lodorin"), {});
    QVERIFY(program.waitForStarted());

    Windows seen;
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QVERIFY(waitForFocus(named(seen, mainCaption)));
}

void TestDesktop::cleanupTestCase()
{
    layout.reset();
    DesktopSession::stop(program);
    const QString folder = qEnvironmentVariable("LODORIN_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        QVERIFY(it.value().save(QDir(folder).filePath(it.key())));
    if (pictures.size() == 3)
        QVERIFY(inRow({pictures["main-window.png"], pictures["end-message.png"], pictures["access-check.png"]})
                    .save(QDir(folder).filePath("windows.png")));
}

// A failed case may leave a box open: Escape closes it, so that the next case
// starts from the idle window and reports its own faults.
void TestDesktop::cleanup()
{
    Windows seen;
    for (int tries = 0; QTest::currentTestFailed() && tries < 3 && !waitForCaptions({mainCaption}, &seen, 5000);
         ++tries)
        XInput::key("Escape");
}

QString TestDesktop::choosePrefecture(qsizetype atLeast)
{
    QString chosen;
    qsizetype fewest = 0;
    for (int row = 0; row < ui->clstArea->count(); ++row) {
        if (!Layouts::rowVisible(ui->clstArea, row))
            continue;
        const QString prefecture = ui->clstArea->item(row)->text();
        const qsizetype count = site->data().search(0, 0, prefecture, "", "").size();
        if (count >= atLeast && (chosen.isEmpty() || count < fewest)) {
            chosen = prefecture;
            fewest = count;
        }
    }
    return chosen;
}

bool TestDesktop::tickOnly(const QString &prefecture)
{
    auto tick = [this](const CheckListBox *list, int row) {
        return XInput::click(onMainWindow(Layouts::checkBoxOfRow(list, row)));
    };
    if (tickedPrefecture.isEmpty() && !tick(ui->clstCtgr, 0))
        return false;
    if (prefecture == tickedPrefecture)
        return true;
    const auto rowOf = [this](const QString &name) {
        const QList<QListWidgetItem *> found = ui->clstArea->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : ui->clstArea->row(found.first());
    };
    if (!tickedPrefecture.isEmpty() && !tick(ui->clstArea, rowOf(tickedPrefecture)))
        return false;
    tickedPrefecture = prefecture;
    return tick(ui->clstArea, rowOf(prefecture));
}

bool TestDesktop::openSaveDialog(XWindow *save)
{
    Windows seen;
    if (!XInput::click(onMainWindow(ui->btnAction->geometry().center()))
        || !waitForCaptions({mainCaption, saveCaption}, &seen, 10000))
        return false;
    *save = named(seen, saveCaption);
    return overMainWindow(*save) && waitForFocus(*save);
}

bool TestDesktop::saveAs(const XWindow &save, const QString &path)
{
    Windows seen;
    // The completion list closes once nothing matches; a click while it is open only closes it.
    return XInput::key("ctrl+a") && XInput::type(path) && waitForCaptions({mainCaption, saveCaption}, &seen, 10000)
           && XInput::click(save.client.topLeft() + Layouts::saveButton(save.client.size()))
           && XInput::moveMouse(QPoint(1, 1));
}

bool TestDesktop::waitForEndBox(const QString &caption, XWindow *box, QList<QImage> *duringRun)
{
    // The run: the main window alone until the box comes.
    Windows seen;
    const QStringList wanted = sorted({mainCaption, caption});
    const bool ended = waitFor(
        [&](const Windows &w) {
            if (duringRun && captions(w) == QStringList{mainCaption})
                duringRun->append(screenshot(named(w, mainCaption).frame));
            return captions(w) == wanted;
        },
        &seen, 120000);
    if (!ended) {
        qWarning() << "expected" << wanted << "saw" << captions(seen);
        return false;
    }
    *box = named(seen, caption);
    return overMainWindow(*box) && waitForFocus(*box);
}

bool TestDesktop::showsTwin(const XWindow &box, const Layouts::MessageBox &twin, const Layouts::MessageBox &nearMiss)
{
    const QRegion icons = twin.icons + nearMiss.icons;
    if (differingPixels(twin.image, nearMiss.image, icons) == 0) {
        qWarning() << "the twin and its near miss look the same";
        return false;
    }
    QImage shown;
    Windows seen;
    if (waitFor(
            [&](const Windows &) {
                shown = screenshot(box.client);
                return differingPixels(shown, twin.image, icons) == 0;
            },
            &seen, 10000))
        return true;
    const QString name = QString(box.caption).replace(' ', '-');
    shown.save(QDir::current().filePath(name + "-shown.png"));
    twin.image.save(QDir::current().filePath(name + "-expected.png"));
    qWarning().noquote() << QString("%1 pixels of \"%2\" differ from the twin, %3 from the near miss; see %4")
                                .arg(differingPixels(shown, twin.image, icons))
                                .arg(box.caption)
                                .arg(differingPixels(shown, nearMiss.image, icons))
                                .arg(QDir::currentPath());
    return false;
}

QList<QStringList> TestDesktop::writtenRows(const QString &csvPath)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadCsvRows(file.readAll());
}

void TestDesktop::runDrivenByMouseAndKeyboard()
{
    Windows seen = look();
    XWindow main = named(seen, mainCaption);

    // The user first puts the window elsewhere, by its title bar; it must stay there.
    const int titleHeight = main.client.top() - main.frame.top();
    const QPoint title(main.frame.center().x(), main.frame.top() + titleHeight / 2);
    const QPoint offset(-300, -200);
    QVERIFY(XInput::drag(title, title + offset));
    const QPoint moved = main.frame.topLeft() + offset;
    QVERIFY(waitFor([&](const Windows &w) { return named(w, mainCaption).frame.topLeft() == moved; }, &seen, 10000));
    mainWindow = named(seen, mainCaption);

    // One member class and one prefecture, ticked with the mouse; Qt's own save
    // dialog, in Japanese, with the path typed over the proposed name.
    const QString prefecture = choosePrefecture(2);
    QVERIFY(!prefecture.isEmpty());
    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    const QString csvPath = QDir(outputFolder.path()).filePath("lawyers.csv");
    QVERIFY(saveAs(save, csvPath));

    QList<QImage> duringRun;
    XWindow end;
    QVERIFY(waitForEndBox(endCaption, &end, &duringRun));
    QVERIFY(!duringRun.isEmpty());
    pictures["main-window.png"] = duringRun[duringRun.size() / 2];

    // The end message, with Japanese buttons rather than English ones.
    const Layouts::MessageBox japanese = Layouts::messageBox(endQuestion(endText));
    QVERIFY(showsTwin(end, japanese, Layouts::messageBox(endQuestion(endText, "&Yes", "&No"))));
    pictures["end-message.png"] = screenshot(mainWindow.frame.united(end.frame));

    QVERIFY(XInput::click(end.client.topLeft() + japanese.buttons[QMessageBox::No].center()));
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    const QList<QStringList> expected = ExpectedCsvRows(*site, 0, {0}, {prefecture});
    QVERIFY(!expected.isEmpty());
    QCOMPARE(writtenRows(csvPath), expected);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

void TestDesktop::accessCheckFromContextMenu()
{
    // A right click between the two lists, where no control is.
    const QPoint gap((ui->clstCtgr->geometry().right() + ui->clstArea->geometry().left()) / 2,
                     ui->clstArea->geometry().center().y());
    QVERIFY(XInput::click(onMainWindow(gap), 3));
    Windows seen;
    QVERIFY(waitFor([](const Windows &w) { return popups(w) == 1; }, &seen, 10000));
    const auto menu = std::find_if(seen.begin(), seen.end(), [](const XWindow &w) { return w.popup; });
    const Layouts::Menu expected = Layouts::contextMenu();
    QCOMPARE(menu->client.size(), expected.size);
    QVERIFY(XInput::click(menu->client.topLeft() + expected.accessCheck));

    QVERIFY(waitForCaptions({mainCaption, accessCaption}, &seen));
    const XWindow access = named(seen, accessCaption);
    QVERIFY(overMainWindow(access));
    // Its page is drawn when two looks half a second apart agree.
    QImage previous;
    QVERIFY(waitFor(
        [&](const Windows &) {
            const QImage now = screenshot(access.frame);
            const bool still = now == previous && !isPlain(screenshot(access.client.adjusted(8, 8, -8, -8)));
            previous = now;
            QTest::qWait(400);
            return still;
        },
        &seen));
    pictures["access-check.png"] = previous;

    // The close box at the right end of the title bar that openbox draws.
    const int titleHeight = access.client.top() - access.frame.top();
    QVERIFY(XInput::click(QPoint(access.frame.right() - titleHeight / 2, access.frame.top() + titleHeight / 2)));
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

int main(int argc, char **argv)
{
    DesktopSession session;
    if (!session.start())
        return 1;
    // This process shows nothing there, but measures and draws with the program's fonts.
    qputenv("DISPLAY", session.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    LodorinApplication app(argc, argv);
    TestDesktop test(session);
    return QTest::qExec(&test, argc, argv);
}
