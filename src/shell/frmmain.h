#pragma once

#include "desktopnotification.h"
#include "areas/areadatabase.h"
#include "run/conditionsfile.h"
#include "shell/runwindow.h"
#include "taskbarprogress.h"
#include "webengine/hiddenbrowsers.h"

#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AcquisitionRun;
class TFrmLogin;
class WindowConversation;
class BrowserProfile;

class CheckListBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class UserDialogs;

// The main window: the conditions of a run, the command buttons, the status
// line and the progress bar. Its files lie in db/ below programFolder. Its
// controls carry their names as object names, for whoever looks them up.
// Its first size is the smallest; the lists take what it grows by, and its
// size and place are kept for the next start.
class TFrmMain : public QWidget, public RunWindow
{
    Q_OBJECT
public:
    // profile: the browser profile of the access-check window; it must outlive the window.
    TFrmMain(const QString &programFolder, UserDialogs &dialogs, BrowserProfile *profile, BrowserFactory browsers,
             QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Closes like a close the user confirmed: no question, the conditions are saved.
    void closeConfirmed();

    // The window's own commands, offered in its context menu because window
    // managers own the title-bar menu on Linux.
    static constexpr int IDM_ACCESS_CHECK = 301;
    static constexpr int IDM_COMPARE = 302;
    void WMSysCommand(int command);
    TFrmLogin *frmLogin();

    // Where the window reads and saves the conditions.
    const ConditionsFiles &conditionsFiles() const;
    // The run, made when first needed; its browsers only when a run first passes its checks.
    AcquisitionRun &acquisitionRun();

signals:
    // The deferred start-up has applied the stored conditions.
    void conditionsApplied();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void layOutControls();
    void showContextMenu(const QPoint &at);
    // The run's hidden pages take neither the keyboard nor a context menu of their own.
    void keepHiddenPagesOutOfReach();
    bool inHiddenPage(const QWidget *widget) const;
    void takeFocusBack(QWidget *from);
    void showFocusOn(QWidget *control);
    void restorePlace();
    void savePlace();
    void DeferredShow();
    // The area database cannot be read: the user is told, and the program ends.
    void EndForDatabase();
    // The dialog that compares two collections into a change list.
    void CompareCollections();
    // False, after telling the user, while db/bnx.ini names an unusable directory address.
    bool OriginUsable();
    void FillCtgrList();
    void FillAreaList();
    void cmbCtgrClick();
    void cmbAreaClick();
    void chkCtgrClick();
    void chkAreaClick();
    void clstCtgrClickCheck();
    void clstAreaClickCheck();
    void chkCountClick();
    void btnClearClick();
    void btnActionClick();
    void btnCancelClick();
    bool FormCloseQuery();
    void LoadConditions();
    void SaveConditions();
    int checkedSort() const;
    bool isRunning() const;
    void setConditionControlsEnabled(bool enabled);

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
    void openAccessCheck() override;

    QLabel *lblStatus;
    QPushButton *btnAction;
    QPushButton *btnClear;
    QCheckBox *chkCtgr;
    QComboBox *cmbCtgr;
    CheckListBox *clstCtgr;
    QGroupBox *grp01;
    std::array<QRadioButton *, 6> rdSort; // rdSort1 .. rdSort6
    QPushButton *btnCancel;
    QCheckBox *chkArea;
    QComboBox *cmbArea;
    CheckListBox *clstArea;
    QProgressBar *prgBar;
    QGroupBox *grp02;
    QLabel *lblCount;
    QCheckBox *chkCount;
    QLineEdit *edtCount;

    QString programFolder;
    UserDialogs &dialogs;
    AreaDatabase areaDb;
    int ctgrIndex = 0;
    bool deferredShowPosted = false;
    bool closeAllowed = false;   // a close that needs no question
    bool endingWithoutSave = false;
    bool useTaskbar = false;
    bool cursorSet = false;
    ConditionsFiles files;
    CsvEncoding fileType = CsvEncoding::CodePage932; // chosen last in the save dialog, kept in the conditions
    QUrl origin;
    std::optional<QString> unusableOrigin; // the [Site] Origin value that is no http(s) address
    BrowserProfile *profile;
    BrowserFactory browsers;
    TaskbarProgress taskbar;
    DesktopNotification notification;
    std::unique_ptr<AcquisitionRun> run;
    std::unique_ptr<WindowConversation> conversation;
    TFrmLogin *login = nullptr; // owned as a child window
};
