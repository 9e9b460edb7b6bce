#pragma once

#include "desktopbus.h"
#include "desktopsession.h"
#include "directorysite.h"
#include "layouts.h"
#include "mainwindowcontrols.h"
#include "screenreading.h"
#include "scripteddialogs.h"
#include "shell/mainwindow.h"
#include "xdisplay.h"

#include <QMap>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The captions of the windows the user may meet.
inline const QString mainCaption = "Lodorin";
inline const QString saveCaption = "取得情報の保存先を指定してください";
inline const QString endCaption = "処理確認";
inline const QString errorCaption = "Error";
inline const QString accessCaption = "アクセス認証の設定";
inline const QString compareCaption = "取得結果の比較";
inline const QString earlierFileCaption = "前回の取得結果のファイルを指定してください";
inline const QString laterFileCaption = "今回の取得結果のファイルを指定してください";
inline const QString stopCaption = "終了確認";
inline const QString cancelledCaption = "取得中断";
inline const QString continueCaption = "取得再開";
inline const QString runningCaption = "実行中";
// A window of another program the user works in.
inline const QString otherCaption = "other";
// A directory small enough for runs of a few seconds.
inline const SiteOptions smallDirectory{.lawyers = 300, .corporations = 50};

// A count as the program writes it, with separators.
QString lines(qsizetype count);
// What every end message says of the file: where it is and how many lines it holds.
QString savedNote(const QString &path, qsizetype lines);
// The end message of a completed lawyer run into path with lines.
QString endText(const QString &path, qsizetype lines, const QString &notes = QString());
// A question of the program with its はい and いいえ, one of them the default.
Layouts::MessageBoxLook question(const QString &caption, const QString &text, QMessageBox::StandardButton byDefault);
// The program's question at the end of a completed run, with these button texts.
Layouts::MessageBoxLook endQuestion(const QString &text, const QString &yes = "はい(&Y)",
                                    const QString &no = "いいえ(&N)");

// The real program on a real X display with a window manager, driven from
// outside by mouse and keyboard. The X server tells which windows the user
// sees and what they show. One program runs through all the cases in turn.
class TestDesktop : public QObject
{
    Q_OBJECT
public:
    explicit TestDesktop(DesktopSession &session) : session(session), x(session.display()) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void runDrivenByMouseAndKeyboard();
    void keyboardStaysWithTheWindow();
    void strayEnterStopsNothing();
    void resultListThatLeadsAstray_data();
    void resultListThatLeadsAstray();
    void detailPageThatIsNoDetailPage();
    void askBeforeReplacing();
    void accessCheckFromItsMessage();
    void accessCheckFromContextMenu();
    void compareDialogFromContextMenu();
    void compareTwoCollections();
    void mainWindowGrows();
    void utf8FileTypeInTheSaveDialog();
    void questionLeftOpenAtTheEnd();
    void secondStartBringsTheWindowForward_data();
    void secondStartBringsTheWindowForward();
    void secondStartWhileCollectRuns();
    // Last: the program is left at a larger scale.
    void largerScales_data();
    void largerScales();

private:
    Windows look();
    bool waitFor(const std::function<bool(const Windows &)> &done, Windows *seen, int timeoutMs = 60000);
    bool waitForCaptions(const QStringList &expected, Windows *seen, int timeoutMs = 60000);
    bool waitForFocus(const XWindow &window);
    QPoint onMainWindow(const QPoint &local) { return named(look(), mainCaption).client.topLeft() + local; }
    bool overMainWindow(const XWindow &dialog);
    // The whole window within the screen.
    bool onScreen(const XWindow &window);

    // The program's environment on the display, with this scale factor when one is given.
    QProcessEnvironment programEnvironment(const QString &scale = QString()) const;
    // The program started, with this scale factor when one is given, and its window in front.
    bool startProgram(const QString &scale = QString());
    // The site the program reads from now, on the port its settings name.
    bool serve(const SiteOptions &options);
    // Among the prefectures the list shows without scrolling, the one with the
    // fewest lawyers of the first class that still has enough of them.
    QString choosePrefecture(qsizetype atLeast);
    // The first member class and this prefecture ticked with the mouse, and no other.
    bool tickOnly(const QString &prefecture);
    // Presses 取得 and waits for the save dialog to have the focus.
    bool openSaveDialog(XWindow *save);
    // Types the path over the proposed name and clicks 保存.
    bool saveAs(const XWindow &save, const QString &path);
    // Waits for the run to end with the box of this caption over the main window, and its focus.
    bool waitForEndBox(const QString &caption, XWindow *box, QList<QImage> *duringRun = nullptr);
    // Waits for the window of this caption to be placed and drawn, and gives it and its picture.
    bool drawn(const QString &caption, XWindow *window, QImage *picture);
    // Waits for a box of this caption over the main window, and its focus.
    bool waitForBox(const QString &caption, XWindow *box);
    // Whether the box shows the twin made here pixel for pixel; the near miss,
    // a twin with other words, shows that the comparison would see a difference.
    bool showsTwin(const XWindow &box, const Layouts::MessageBox &twin, const Layouts::MessageBox &nearMiss);
    bool showsImage(const XWindow &window, const QImage &twin, const QImage &nearMiss, const QRegion &leftOut,
                    const QString &name);
    // Whether the main window's status line shows text, as the twin shows it, rather than the near miss.
    bool statusShows(const QString &text, const QString &nearMiss);
    // The share of the progress bar drawn as done in a picture of the main window's frame.
    double barFilled(const QImage &frame);
    // Whether the run still reads pages: the taskbar progress moves on.
    bool runGoesOn();
    QList<QStringList> writtenRows(const QString &csvPath);
    // Right-clicks where no control is and clicks the entry of the context menu.
    bool chooseFromContextMenu(QPoint Layouts::Menu::*entry);
    // Opens the compare dialog from the context menu and waits for its focus.
    bool openCompareDialog(XWindow *dialog);
    // Whether the dialog shows the twin made here, its fields apart.
    bool showsCompareTwin(const XWindow &dialog, const Layouts::Dialog &twin, const Layouts::Dialog &nearMiss);
    // Clicks the 参照... button, types the path into the file dialog of this caption and presses Enter.
    bool browseTo(const XWindow &dialog, const QString &button, const QString &caption, const QString &path);

    DesktopSession &session;
    XDisplay x;
    DesktopBus bus;
    std::unique_ptr<DirectorySite> site;
    QTemporaryDir programFolder;
    QTemporaryDir outputFolder;
    QTemporaryDir runtimeFolder;
    QProcess program;
    ScriptedDialogs layoutDialogs;
    std::unique_ptr<MainWindow> layout; // the main window's twin, for where its controls sit
    std::unique_ptr<MainWindowControls> ui;
    XWindow mainWindow;               // as the user left it, once it is watched
    QString tickedPrefecture;         // with the first member class, once a run was started
    QStringList faults;               // what any look at the display found wrong
    QMap<QString, QImage> pictures;   // for the README, by file name
};
