// The real program on a real X display with a window manager, driven from
// outside by mouse and keyboard: one run into a file, questions that a stray
// Enter answers, the faults a user meets (desktopfaults.cpp), the access-check
// window (desktopaccesscheck.cpp), the compare dialog (desktopcompare.cpp), and
// the keyboard after a run, a maximised window, the second file type and the
// program again at larger scales (desktopwindow.cpp), and a second start
// (desktopsecondstart.cpp).
//
// With LODORIN_PICTURES=FOLDER the test also writes the pictures of the README
// there; the pictures at larger scales go to the test's working folder.
#include "testdesktop.h"

#include "shell/checklistbox.h"
#include "shell/lodorinapplication.h"
#include "sitecsv.h"
#include "testhome.h"
#include "xinput.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <iterator>

namespace {

const QStringList allCaptions = {mainCaption,      saveCaption,        endCaption,      errorCaption,
                                 accessCaption,    compareCaption,     earlierFileCaption, laterFileCaption,
                                 stopCaption,      cancelledCaption,   continueCaption, runningCaption, otherCaption};
// The size the hidden browsers had as windows of their own.
const QSize browserWindowSize(1280, 900);

// A picture of the main window's frame during a run, with the taskbar progress announced by then.
struct RunPicture
{
    QImage frame;
    double progress = 0;
};

} // namespace

QString lines(qsizetype count)
{
    return QLocale(QLocale::Japanese).toString(count);
}

QString savedNote(const QString &path, qsizetype count)
{
    return "\n保存先: " + path + "（" + lines(count) + "行）";
}

QString endText(const QString &path, qsizetype count, const QString &notes)
{
    return "弁護士情報の取得処理が完了しました。" + notes + savedNote(path, count) + "\n保存したファイルを開きますか？";
}

Layouts::MessageBoxLook question(const QString &caption, const QString &text, QMessageBox::StandardButton byDefault)
{
    return {QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, byDefault,
            {{QMessageBox::Yes, "はい(&Y)"}, {QMessageBox::No, "いいえ(&N)"}}};
}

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
    const unsigned long active = x.activeWindow();
    const auto holder = std::find_if(seen.begin(), seen.end(), [active](const XWindow &w) { return w.id == active; });
    qWarning() << window.caption << "did not get the focus; it is with"
               << (holder != seen.end() ? holder->caption : QString::number(active));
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

bool TestDesktop::onScreen(const XWindow &window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (screen.contains(window.frame))
        return true;
    qWarning() << window.caption << window.frame << "is not all on the screen" << screen;
    return false;
}

QProcessEnvironment TestDesktop::programEnvironment(const QString &scale) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_SCALE_FACTOR");
    if (!scale.isEmpty())
        env.insert("QT_SCALE_FACTOR", scale);
    env.insert("DISPLAY", QString::fromLatin1(session.display()));
    env.insert("HOME", session.home());
    env.insert("XDG_DATA_HOME", QDir(session.home()).filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    SetTestHome(env, session.home());
    return env;
}

bool TestDesktop::startProgram(const QString &scale)
{
    program.setProcessEnvironment(programEnvironment(scale));
    program.setWorkingDirectory(programFolder.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    DesktopSession::killWithParent(program);
    program.start(programFolder.filePath("lodorin"), {});
    Windows seen;
    return program.waitForStarted() && waitForCaptions({mainCaption}, &seen) && waitForFocus(named(seen, mainCaption));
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

    layout = std::make_unique<MainWindow>(programFolder.path(), layoutDialogs, nullptr, BrowserFactory());
    ui = std::make_unique<MainWindowControls>(layout.get());
    layout->setAttribute(Qt::WA_DontShowOnScreen);
    layout->show();

    // The program's session bus, with a notification service that keeps what it is sent.
    QVERIFY(bus.start());
    QVERIFY(startProgram());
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

// Two looks a little apart agree, and the window shows more than one colour.
bool TestDesktop::drawn(const QString &caption, XWindow *window, QImage *picture)
{
    QImage previous;
    Windows seen;
    return waitFor(
        [&](const Windows &w) {
            *window = named(w, caption);
            *picture = screenshot(window->frame);
            const bool still = *picture == previous && !isPlain(screenshot(window->client));
            previous = *picture;
            QTest::qWait(400);
            return still;
        },
        &seen);
}

bool TestDesktop::waitForBox(const QString &caption, XWindow *box)
{
    Windows seen;
    if (!waitForCaptions({mainCaption, caption}, &seen, 20000))
        return false;
    *box = named(seen, caption);
    return overMainWindow(*box) && waitForFocus(*box);
}

bool TestDesktop::statusShows(const QString &text, const QString &nearMiss)
{
    const XWindow main = named(look(), mainCaption);
    layout->resize(main.client.size());
    const QRect place = ui->lblStatus->geometry();
    auto twin = [this, &place](const QString &status) {
        ui->lblStatus->setText(status);
        return layout->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage expected = twin(text);
    if (differingPixels(expected, twin(nearMiss)) == 0) {
        qWarning() << "the status line looks the same with" << text << "and" << nearMiss;
        return false;
    }
    QImage shown;
    Windows seen;
    if (waitFor(
            [&](const Windows &) {
                shown = screenshot(place.translated(main.client.topLeft()));
                return differingPixels(shown, expected) == 0;
            },
            &seen, 10000))
        return true;
    shown.save(QDir::current().filePath("status-shown.png"));
    expected.save(QDir::current().filePath("status-expected.png"));
    qWarning().noquote() << QString("the status line does not show \"%1\"; see %2").arg(text, QDir::currentPath());
    return false;
}

double TestDesktop::barFilled(const QImage &frame)
{
    // Qt draws what is done in the highlight's blues; the groove and the text are grey, black or white.
    const QRect bar = ui->prgBar->geometry().translated(mainWindow.client.topLeft() - mainWindow.frame.topLeft());
    int done = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x) {
            const QColor pixel = frame.pixelColor(x, y);
            done += pixel.blue() - pixel.red() > 60;
        }
    return double(done) / (bar.width() * bar.height());
}

bool TestDesktop::runGoesOn()
{
    // What was announced before may still be the end of the run before this one.
    const qsizetype before = bus.progress.size();
    const double reached = before > 0 && bus.progress.last() < 1 ? qMax(0.0, bus.progress.last()) : 0;
    Windows seen;
    if (waitFor(
            [&](const Windows &) {
                for (qsizetype i = before; i < bus.progress.size(); ++i)
                    if (bus.progress[i] > reached && bus.progress[i] < 1)
                        return true;
                return false;
            },
            &seen, 20000))
        return true;
    qWarning() << "the run stands still at" << reached << "after" << bus.progress;
    return false;
}

bool TestDesktop::showsTwin(const XWindow &box, const Layouts::MessageBox &twin, const Layouts::MessageBox &nearMiss)
{
    return showsImage(box, twin.image, nearMiss.image, twin.icons + nearMiss.icons, box.caption);
}

// The window's client area as the twin drawn in this process, apart from the
// region left out (icons, text fields); the near miss must differ from the twin,
// or the comparison could not tell.
bool TestDesktop::showsImage(const XWindow &window, const QImage &twin, const QImage &nearMiss, const QRegion &leftOut,
                             const QString &name)
{
    if (differingPixels(twin, nearMiss, leftOut) == 0) {
        qWarning() << "the twin and its near miss look the same";
        return false;
    }
    QImage shown;
    Windows seen;
    if (waitFor(
            [&](const Windows &) {
                shown = screenshot(window.client);
                return differingPixels(shown, twin, leftOut) == 0;
            },
            &seen, 10000))
        return true;
    const QString file = QString(name).replace(' ', '-');
    shown.save(QDir::current().filePath(file + "-shown.png"));
    twin.save(QDir::current().filePath(file + "-expected.png"));
    qWarning().noquote() << QString("%1 pixels of \"%2\" differ from the twin, %3 from the near miss; see %4")
                                .arg(differingPixels(shown, twin, leftOut))
                                .arg(name)
                                .arg(differingPixels(shown, nearMiss, leftOut))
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

    // From the start 取得 shows that it has the keyboard: it looks otherwise once Tab has taken it away.
    QVERIFY(XInput::moveMouse(QPoint(1, 1)));
    QImage shown;
    QVERIFY(drawn(mainCaption, &main, &shown));
    const QRect action = ui->btnAction->geometry().translated(main.client.topLeft());
    const QImage focused = screenshot(action);
    QVERIFY(XInput::key("Tab"));
    QVERIFY(waitFor([&](const Windows &) { return screenshot(action) != focused; }, &seen, 5000));
    QVERIFY(XInput::key("shift+Tab"));
    QVERIFY(waitFor([&](const Windows &) { return screenshot(action) == focused; }, &seen, 5000));

    // The user first puts the window elsewhere, by its title bar; it must stay there.
    const int titleHeight = main.client.top() - main.frame.top();
    const QPoint title(main.frame.center().x(), main.frame.top() + titleHeight / 2);
    const QPoint offset(-300, -100);
    QVERIFY(XInput::drag(title, title + offset));
    const QPoint moved = main.frame.topLeft() + offset;
    QVERIFY(waitFor([&](const Windows &w) { return named(w, mainCaption).frame.topLeft() == moved; }, &seen, 10000));
    mainWindow = named(seen, mainCaption);

    // One member class and one prefecture, ticked with the mouse; Qt's own save
    // dialog, in Japanese, with the path typed over the proposed name.
    const QString prefecture = choosePrefecture(4);
    QVERIFY(!prefecture.isEmpty());
    QVERIFY(tickOnly(prefecture));
    XWindow save;
    QVERIFY(openSaveDialog(&save));
    const QString csvPath = QDir(outputFolder.path()).filePath("lawyers.csv");
    const qsizetype announcedBefore = bus.progress.size();
    const qsizetype noticesBefore = bus.notices.size();
    QVERIFY(saveAs(save, csvPath));

    // The run: one combination, whose bar moves with each detail page read.
    QList<RunPicture> duringRun;
    const QStringList wanted = sorted({mainCaption, endCaption});
    QVERIFY(waitFor(
        [&](const Windows &w) {
            if (captions(w) == QStringList{mainCaption})
                duringRun.append({screenshot(named(w, mainCaption).frame), bus.progress.value(bus.progress.size() - 1)});
            return captions(w) == wanted;
        },
        &seen, 120000));
    XWindow end = named(seen, endCaption);
    QVERIFY(overMainWindow(end));
    QVERIFY(waitForFocus(end));
    const QList<double> announced = bus.progress.mid(announcedBefore);
    QVERIFY2(std::is_sorted(announced.begin(), announced.end()), qPrintable(QDebug::toString(announced)));
    QVERIFY2(std::count_if(announced.begin(), announced.end(), [](double p) { return p > 0 && p < 1; }) >= 2,
             qPrintable(QDebug::toString(announced)));
    QList<RunPicture> reading;
    std::copy_if(duringRun.begin(), duringRun.end(), std::back_inserter(reading),
                 [](const RunPicture &p) { return p.progress > 0; });
    QVERIFY(reading.size() >= 2);
    QVERIFY2(barFilled(reading.last().frame) > barFilled(reading.first().frame) + 0.2,
             qPrintable(QString("%1 then %2").arg(barFilled(reading.first().frame)).arg(barFilled(reading.last().frame))));
    // Half-way, with the time left on the bar.
    pictures["main-window.png"] = reading[reading.size() / 2].frame;

    // The end message, with Japanese buttons rather than English ones, names the
    // file and its lines; behind it the status line says how the run ended.
    const qsizetype written = ExpectedCsvRows(*site, 0, {0}, {prefecture}).size();
    const Layouts::MessageBox japanese = Layouts::messageBox(endQuestion(endText(csvPath, written)));
    QVERIFY(showsTwin(end, japanese, Layouts::messageBox(endQuestion(endText(csvPath, written), "&Yes", "&No"))));
    QVERIFY(statusShows(QString("完了: %1行, 読み込めなかったページ 0件").arg(lines(written)),
                        QString("弁護士 - %1 : %2/%2件 取得中...").arg(prefecture).arg(written)));
    pictures["end-message.png"] = screenshot(mainWindow.frame.united(end.frame));
    // And the desktop was told, for a user who is elsewhere. The notice comes
    // over the bus on its own time.
    QTRY_VERIFY_WITH_TIMEOUT(bus.notices.size() > noticesBefore, 10000);
    QCOMPARE(bus.notices.last().summary, "弁護士情報の取得処理が完了しました。");
    QVERIFY(bus.notices.last().body.endsWith(csvPath));

    QVERIFY(XInput::click(end.client.topLeft() + japanese.buttons[QMessageBox::No].center()));
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    const QList<QStringList> expected = ExpectedCsvRows(*site, 0, {0}, {prefecture});
    QVERIFY(!expected.isEmpty());
    QCOMPARE(writtenRows(csvPath), expected);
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
