// The real program on a real X display with a window manager, driven from
// outside by mouse and keyboard: one run into a file, then the access-check
// window. The X server tells which windows the user sees and what they show.
//
// With LODORIN_PICTURES=FOLDER the test also writes the pictures of the README there.
#include "desktopsession.h"
#include "directorysite.h"
#include "layouts.h"
#include "mainwindowcontrols.h"
#include "scripteddialogs.h"
#include "shell/checklistbox.h"
#include "shell/frmmain.h"
#include "shell/lodorinapplication.h"
#include "sitecsv.h"
#include "xdisplay.h"
#include "xinput.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString mainCaption = "Lodorin";
const QString saveCaption = "取得情報の保存先を指定してください";
const QString endCaption = "処理確認";
const QString accessCaption = "アクセス認証の設定";
const QStringList allCaptions = {mainCaption, saveCaption, endCaption, accessCaption};
const QString endText = "弁護士情報の取得処理が完了しました。\n保存したファイルを開きますか？";
// The size the hidden browsers had as windows of their own.
const QSize browserWindowSize(1280, 900);

using Windows = QList<XWindow>;

QStringList captions(const Windows &windows)
{
    QStringList list;
    for (const XWindow &window : windows) {
        if (!window.popup)
            list.append(window.caption);
    }
    list.sort();
    return list;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

XWindow named(const Windows &windows, const QString &caption)
{
    for (const XWindow &window : windows) {
        if (!window.popup && window.caption == caption)
            return window;
    }
    return {};
}

int popups(const Windows &windows)
{
    return int(std::count_if(windows.begin(), windows.end(), [](const XWindow &w) { return w.popup; }));
}

QImage screenshot(const QRect &rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool isPlain(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

// Pixels that differ outside the region left out.
int differingPixels(const QImage &a, const QImage &b, const QRegion &leftOut = {})
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) && !leftOut.contains(QPoint(x, y));
    return count;
}

// The pictures in a row on a plain ground.
QImage inRow(const QList<QImage> &pictures)
{
    const int margin = 16;
    int width = margin, height = 0;
    for (const QImage &picture : pictures) {
        width += picture.width() + margin;
        height = std::max(height, picture.height());
    }
    QImage canvas(width, height + 2 * margin, QImage::Format_RGB32);
    canvas.fill(QColor(0xd8, 0xdc, 0xe2));
    QPainter painter(&canvas);
    int left = margin;
    for (const QImage &picture : pictures) {
        painter.drawImage(left, margin, picture);
        left += picture.width() + margin;
    }
    return canvas;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
public:
    explicit TestDesktop(DesktopSession &session) : session(session), x(session.display()) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void runDrivenByMouseAndKeyboard();
    void accessCheckFromContextMenu();

private:
    Windows look();
    bool waitFor(const std::function<bool(const Windows &)> &done, Windows *seen, int timeoutMs = 60000);
    bool waitForCaptions(const QStringList &expected, Windows *seen, int timeoutMs = 60000);
    QPoint onMainWindow(const QPoint &local) { return named(look(), mainCaption).client.topLeft() + local; }
    // A dialog opens over the main window, wherever the user put that.
    bool overMainWindow(const XWindow &dialog)
    {
        const QRect main = named(look(), mainCaption).frame;
        if (main.contains(dialog.frame.center()))
            return true;
        qWarning() << dialog.caption << dialog.frame << "is not over the main window at" << main;
        return false;
    }
    QString choosePrefecture();

    DesktopSession &session;
    XDisplay x;
    DirectorySite site{SiteOptions{.lawyers = 300, .corporations = 50}};
    QTemporaryDir programFolder;
    QTemporaryDir outputFolder;
    QTemporaryDir runtimeFolder;
    QProcess program;
    ScriptedDialogs layoutDialogs;
    std::unique_ptr<TFrmMain> layout; // the main window's twin, for where its controls sit
    std::unique_ptr<MainWindowControls> ui;
    XWindow mainWindow;               // as the user left it, once it is watched
    QStringList faults;               // what any look at the display found wrong
    QMap<QString, QImage> pictures;   // for the README, by file name
};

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
        if (deadline.hasExpired() || program.state() == QProcess::NotRunning)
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

void TestDesktop::initTestCase()
{
    QVERIFY(x.isOpen());
    QVERIFY(site.listen());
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
    ini.write("[Site]\r\nOrigin=" + site.origin().toString().toUtf8() + "\r\n");
    ini.close();

    layout = std::make_unique<TFrmMain>(programFolder.path(), layoutDialogs, nullptr, RunFactory());
    ui = std::make_unique<MainWindowControls>(layout.get());
    layout->setAttribute(Qt::WA_DontShowOnScreen);
    layout->show();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("DISPLAY", QString::fromLatin1(session.display()));
    env.insert("HOME", session.home());
    env.insert("XDG_DATA_HOME", QDir(session.home()).filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(programFolder.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    DesktopSession::killWithParent(program);
    program.start(programFolder.filePath("lodorin"), {});
    QVERIFY(program.waitForStarted());

    Windows seen;
    QVERIFY(waitForCaptions({mainCaption}, &seen));
    // Clicks go to the window only once it has the focus.
    const unsigned long id = named(seen, mainCaption).id;
    QVERIFY(waitFor([this, id](const Windows &) { return x.activeWindow() == id; }, &seen));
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

// Among the prefectures the list shows without scrolling, the one with the
// fewest lawyers but more than one, so that the run is short.
QString TestDesktop::choosePrefecture()
{
    QString chosen;
    qsizetype fewest = 0;
    for (int row = 0; row < ui->clstArea->count(); ++row) {
        if (!Layouts::rowVisible(ui->clstArea, row))
            continue;
        const QString prefecture = ui->clstArea->item(row)->text();
        const qsizetype count = site.data().search(0, 0, prefecture, "", "").size();
        if (count > 1 && (chosen.isEmpty() || count < fewest)) {
            chosen = prefecture;
            fewest = count;
        }
    }
    return chosen;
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

    // One member class and one prefecture, ticked with the mouse.
    const QString prefecture = choosePrefecture();
    QVERIFY(!prefecture.isEmpty());
    const int prefectureRow = int(TFrmMain::prefectures.indexOf(prefecture));
    QVERIFY(XInput::click(onMainWindow(Layouts::checkBoxOfRow(ui->clstCtgr, 0))));
    QVERIFY(XInput::click(onMainWindow(Layouts::checkBoxOfRow(ui->clstArea, prefectureRow))));
    QVERIFY(XInput::click(onMainWindow(ui->btnAction->geometry().center())));

    // Qt's own save dialog, in Japanese: the path typed over the proposed name.
    QVERIFY(waitForCaptions({mainCaption, saveCaption}, &seen));
    const XWindow save = named(seen, saveCaption);
    QVERIFY(overMainWindow(save));
    QVERIFY(waitFor([&](const Windows &) { return x.activeWindow() == save.id; }, &seen));
    const QString csvPath = QDir(outputFolder.path()).filePath("lawyers.csv");
    QVERIFY(XInput::key("ctrl+a"));
    QVERIFY(XInput::type(csvPath));
    // The completion list closes once nothing matches; a click while it is open only closes it.
    QVERIFY(waitForCaptions({mainCaption, saveCaption}, &seen, 10000));
    QVERIFY(XInput::click(save.client.topLeft() + Layouts::saveButton(save.client.size())));
    QVERIFY(XInput::moveMouse(QPoint(1, 1)));

    // The run: the main window alone until the end message comes.
    QList<QImage> duringRun;
    QVERIFY(waitFor(
        [&](const Windows &w) {
            if (captions(w) == QStringList{mainCaption})
                duringRun.append(screenshot(named(w, mainCaption).frame));
            return captions(w) == sorted({mainCaption, endCaption});
        },
        &seen, 120000));
    QVERIFY(!duringRun.isEmpty());
    pictures["main-window.png"] = duringRun[duringRun.size() / 2];

    // The end message, compared pixel for pixel with the same box made here
    // with Japanese and with English buttons.
    const XWindow end = named(seen, endCaption);
    QVERIFY(overMainWindow(end));
    QVERIFY(waitFor([&](const Windows &) { return x.activeWindow() == end.id; }, &seen));
    const Layouts::MessageBox japanese = Layouts::endMessage(endText, "はい(&Y)", "いいえ(&N)");
    const Layouts::MessageBox english = Layouts::endMessage(endText, "&Yes", "&No");
    const QRegion icons = japanese.icons + english.icons;
    QVERIFY(differingPixels(japanese.image, english.image, icons) > 0);
    QImage shown;
    const bool matches = waitFor(
        [&](const Windows &) {
            shown = screenshot(end.client);
            return differingPixels(shown, japanese.image, icons) == 0;
        },
        &seen, 10000);
    if (!matches) {
        shown.save(QDir::current().filePath("end-message-shown.png"));
        japanese.image.save(QDir::current().filePath("end-message-expected.png"));
    }
    QVERIFY2(matches, qPrintable(QString("%1 pixels differ from はい / いいえ, %2 from Yes / No; see %3")
                                     .arg(differingPixels(shown, japanese.image, icons))
                                     .arg(differingPixels(shown, english.image, icons))
                                     .arg(QDir::currentPath())));
    pictures["end-message.png"] = screenshot(mainWindow.frame.united(end.frame));

    QVERIFY(XInput::click(end.client.topLeft() + japanese.noButton.center()));
    QVERIFY(waitForCaptions({mainCaption}, &seen));

    const QList<QStringList> expected = ExpectedCsvRows(site, 0, {0}, {prefecture});
    QFile file(csvPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> written = ReadCsvRows(file.readAll());
    QVERIFY(!expected.isEmpty());
    QCOMPARE(written, expected);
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
    QVERIFY(XInput::click(menu->client.topLeft() + expected.entry));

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

#include "test_desktop.moc"
