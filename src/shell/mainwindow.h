#pragma once

#include "desktopnotification.h"
#include "run/conditionsfile.h"
#include "shell/runwindow.h"
#include "webengine/hiddenbrowsers.h"

#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class AccessCheckWindow;
class AcquisitionRun;
class BrowserProfile;
class ConditionsPanel;
class QAction;
class RunControls;
class UserDialogs;
class WindowConversation;

// The main window: the conditions of a run over the run's own controls, its
// commands in a context menu of its own, the keyboard kept from the hidden
// pages, and the question before it closes during a run. Its files lie in db/
// below programFolder. The lists take what it grows by, and give way first
// when it is smaller than its first size; its size and place are kept for the next start.
class MainWindow : public QWidget, public RunWindow
{
    Q_OBJECT
public:
    // profile: the browser profile of the access-check window; it must outlive the window.
    MainWindow(const QString &programFolder, UserDialogs &dialogs, BrowserProfile *profile, BrowserFactory browsers,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // Closes like a close the user confirmed: no question, the conditions are saved.
    void closeConfirmed();
    // Another start of the program shows this window instead: restored when
    // minimised, brought to the user's desktop, raised, and given the keyboard
    // (its open question first).
    void comeForward();

    // Made when first needed, and kept: it is opened again as it was left.
    AccessCheckWindow *accessCheckWindow();

    // Where the window reads and saves the conditions.
    const ConditionsFiles &conditionsFiles() const;
    // The run, made when first needed; its browsers only when a run first passes its checks.
    AcquisitionRun &acquisitionRun();

public slots:
    // The window's own commands, offered in its context menu because window
    // managers own the title-bar menu on Linux.
    // アクセス制限確認: the access-check window, refused during a run.
    void openAccessCheck() override;
    // 前回の取得結果と比較: the compare dialog, refused during a run.
    void compareCollections();

signals:
    // The start-up, once the window is shown, has applied the stored conditions.
    void conditionsApplied();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOutControls();
    void showContextMenu(const QPoint &at);
    // The run's hidden pages take neither the keyboard nor a context menu of their own.
    void keepHiddenPagesOutOfReach();
    bool inHiddenPage(const QWidget *widget) const;
    void takeFocusBack(QWidget *from);
    // False when no place was kept: the first size is fitted to the screen.
    bool restorePlace();
    // Makes the window no taller or wider than the screen leaves room for.
    void fitScreen();
    void savePlace();
    // Once the window is on screen: the stored conditions, or the end for a database that cannot be read.
    void startUp();
    // The area database cannot be read: the user is told, and the program ends.
    void endForDatabase();
    // False, after telling the user, while db/bnx.ini names an unusable directory address.
    bool originUsable();
    // Whether the window may close now: the user is asked during a run; the conditions and the place are saved.
    bool mayClose();
    void saveConditions();
    void clearConditions();
    void startRun();
    void cancelRun();
    bool isRunning() const;

    void showRunning(const QString &status) override;
    void restoreCursor() override;
    void showIdle() override;
    void showStatus(const QString &text) override;
    void showProgress(int value, int maximum) override;
    void showTimeLeft(const QString &text) override;
    void beep() override;
    void flash() override;
    void notify(const QString &summary, const QString &body) override;
    void openFile(const QString &path) override;

    UserDialogs &dialogs;
    ConditionsFiles files;
    QUrl origin;
    std::optional<QString> unusableOrigin; // the [Site] Origin value that is no http(s) address
    BrowserProfile *profile;
    BrowserFactory browsers;
    ConditionsPanel *conditions;
    RunControls *controls;
    QAction *accessCheckAction;
    QAction *compareAction;
    bool placeKept = false;
    bool startUpQueued = false;
    bool closeAllowed = false;   // a close that needs no question
    bool endingWithoutSave = false;
    bool cursorSet = false;
    DesktopNotification notification;
    std::unique_ptr<AcquisitionRun> run;
    std::unique_ptr<WindowConversation> conversation;
    AccessCheckWindow *accessCheck = nullptr; // owned as a child window
};
