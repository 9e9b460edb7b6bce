// Takes pictures of the main window and of the access-check window for the
// documentation: offscreen, against the imitation site served in this process,
// with a program folder of its own.
//
//   lodorin-screenshots OUTPUT_FOLDER
//
// writes main-window.png, access-check.png and windows.png (the two side by side).
#include "directorysite.h"
#include "webengine/browserprofile.h"
#include "run/userdialogs.h"
#include "shell/checklistbox.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/webengineruns.h"
#include "mainwindowcontrols.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(1);
}

// Nothing should be asked or told here; whatever is, goes to the terminal.
class TerminalDialogs : public UserDialogs
{
public:
    bool ask(const QString &text, const QString &, bool) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return false;
    }
    void tell(const QString &text, const QString &) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    QString saveFileName(const QString &) override { return {}; }
};

// A program folder as the installed program has it: the area database and an
// ini that points at the imitation site.
void prepareProgramFolder(const QString &folder, const QUrl &origin)
{
    const QString areaDb = QDir(QCoreApplication::applicationDirPath()).filePath("db/bnx_data.db");
    QDir(folder).mkdir("db");
    if (!QFile::copy(areaDb, QDir(folder).filePath("db/bnx_data.db")))
        fail("地域データベースがありません: " + areaDb);
    QFile ini(QDir(folder).filePath("db/bnx.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        fail("設定ファイルを作れません: " + ini.fileName());
    ini.write("[Site]\r\nOrigin=" + origin.toString().toUtf8() + "\r\n");
}

// Runs the event loop until the signal comes, or fails after timeoutMs.
template<typename Sender, typename Signal>
void waitFor(const Sender *sender, Signal signal, const char *what, int timeoutMs = 60000)
{
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    QObject::connect(sender, signal, &loop, [&loop] { loop.exit(0); });
    if (loop.exec() != 0)
        fail(QString("待ち時間を過ぎました: ") + what);
}

// Conditions as a user would leave them: lawyers of three wards of Tokyo, by name.
void chooseConditions(TFrmMain &frmMain)
{
    const MainWindowControls window(&frmMain);
    window.clstCtgr->setChecked(0, true);
    window.cmbArea->setCurrentIndex(13);
    emit window.cmbArea->activated(13);
    for (const QString &city : {"千代田区", "中央区", "港区", "新宿区"}) {
        const auto found = window.clstArea->findItems(city, Qt::MatchExactly);
        if (found.isEmpty())
            fail("地域がありません: " + QString(city));
        window.clstArea->setChecked(window.clstArea->row(found.first()), true);
    }
    window.clstArea->selectRow(0);
    window.rdSort[2]->setChecked(true);
}

bool isPlain(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (pixels.pixel(x, y) != first)
                return false;
    return true;
}

// Opens the access-check window through the main window's command and takes
// its picture once the page stands still on screen; then closes it.
QImage grabAccessCheck(TFrmMain &window)
{
    TFrmLogin *login = window.frmLogin();
    QImage picture;
    QImage previous;
    QTimer poll;
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, login, [&] {
        const QImage now = login->grab().toImage();
        if (now == previous && !isPlain(FindControl<QWebEngineView>(login, "webBrowser")->grab().toImage())) {
            picture = now;
            poll.stop();
            login->close();
        }
        previous = now;
    });
    QObject::connect(login, &TFrmLogin::navigationCompleted, &poll, [&poll] { poll.start(); });
    QTimer::singleShot(60000, login, [login] { login->close(); });
    window.WMSysCommand(TFrmMain::IDM_ACCESS_CHECK);
    if (picture.isNull())
        fail("アクセス認証の画面が表示されませんでした。");
    return picture;
}

// The windows in a row, each under a plain title bar with its caption.
QImage sideBySide(const QList<QImage> &windows, const QStringList &captions)
{
    const int margin = 16, titleHeight = 24;
    int width = margin, height = 0;
    for (const QImage &image : windows) {
        width += image.width() + margin;
        height = std::max(height, image.height());
    }
    QImage canvas(width, height + titleHeight + 2 * margin, QImage::Format_RGB32);
    canvas.fill(QColor(0xd8, 0xdc, 0xe2));
    QPainter painter(&canvas);
    QFont font;
    font.setFamilies({"IPAPGothic", "Noto Sans CJK JP"});
    font.setPixelSize(13);
    painter.setFont(font);
    int left = margin;
    for (int i = 0; i < windows.size(); ++i) {
        const QRect title(left, margin, windows[i].width(), titleHeight);
        painter.fillRect(title, QColor(0x3c, 0x4a, 0x5e));
        painter.setPen(Qt::white);
        painter.drawText(title.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, captions[i]);
        painter.drawImage(left, margin + titleHeight, windows[i]);
        left += windows[i].width() + margin;
    }
    return canvas;
}

void save(const QImage &image, const QDir &folder, const QString &name)
{
    if (!image.save(folder.filePath(name)))
        fail("書き込めません: " + folder.filePath(name));
    std::printf("%s\n", qPrintable(folder.filePath(name)));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to start as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Made before the application: the browser engine writes into the profile
    // until the application ends, and only then can the folder go.
    QTemporaryDir programFolder;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 2)
        fail("使い方: lodorin-screenshots 出力フォルダ");
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath("."))
        fail("出力フォルダを作れません: " + output.path());

    DirectorySite site(SiteOptions{});
    if (!site.listen())
        fail("模擬サイトを起動できません。");
    prepareProgramFolder(programFolder.path(), site.origin());

    BrowserProfile profile(QDir(programFolder.path()).filePath("profile"));
    TerminalDialogs dialogs;
    QImage mainWindow, accessCheck;
    {
        TFrmMain window(programFolder.path(), dialogs, &profile, WebEngineRuns(profile));
        window.move(200, 60);
        window.show();
        waitFor(&window, &TFrmMain::conditionsApplied, "条件の読み込み");
        chooseConditions(window);
        mainWindow = window.grab().toImage();
        accessCheck = grabAccessCheck(window);
    }
    save(mainWindow, output, "main-window.png");
    save(accessCheck, output, "access-check.png");
    save(sideBySide({mainWindow, accessCheck}, {"Lodorin", "アクセス認証の設定"}), output, "windows.png");
    return 0;
}
