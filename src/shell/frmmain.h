#pragma once

#include "areadatabase.h"
#include "run/runwindow.h"
#include "taskbarprogress.h"

#include <QUrl>
#include <QWidget>

#include <array>
#include <memory>

class AcquisitionRun;
class TFrmLogin;
class BrowserProfile;
class WebEngineBrowser;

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
// line and the progress bar. Its files lie in db/ below programFolder.
class TFrmMain : public QWidget, public RunWindow
{
    Q_OBJECT
public:
    // profile: the browser profile shared by every view; it must outlive the window.
    TFrmMain(const QString &programFolder, UserDialogs &dialogs, BrowserProfile *profile,
             QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Closes like a close the user confirmed: no question, the conditions are saved.
    void closeConfirmed();

    // The window's own command, offered in its context menu because window
    // managers own the title-bar menu on Linux.
    static constexpr int IDM_ACCESS_CHECK = 301;
    void WMSysCommand(int command);
    TFrmLogin *frmLogin();

    QString dbPath() const;
    QString iniPath() const;
    QUrl directoryOrigin() const { return origin; }
    // The run and its hidden browsers, made when first needed so the window
    // appears without waiting for the browser engine.
    AcquisitionRun &acquisitionRun();

    // The controls, by their names, for the run and for tests.
    QLabel *lblStatus;
    QPushButton *btnAction;
    QPushButton *btnClear;
    QCheckBox *chkCtgr;
    QComboBox *cmbCtgr;
    CheckListBox *clstCtgr;
    QGroupBox *grp01;
    std::array<QRadioButton *, 6> rdSort;
    QPushButton *btnCancel;
    QCheckBox *chkArea;
    QComboBox *cmbArea;
    CheckListBox *clstArea;
    QProgressBar *prgBar;
    QGroupBox *grp02;
    QLabel *lblCount;
    QCheckBox *chkCount;
    QLineEdit *edtCount;

    static const QStringList prefectures;

signals:
    // The deferred start-up has applied the stored conditions.
    void conditionsApplied();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createControls();
    void DeferredShow();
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
    void beep() override;
    void flash() override;
    void openFile(const QString &path) override;

    QString programFolder;
    UserDialogs &dialogs;
    AreaDatabase areaDb;
    int ctgrIndex = 0;
    bool deferredShowPosted = false;
    bool closeAllowed = false;   // a close that needs no question
    bool endingWithoutSave = false;
    bool useTaskbar = false;
    bool cursorSet = false;
    QUrl origin;
    BrowserProfile *profile;
    TaskbarProgress taskbar;
    std::unique_ptr<WebEngineBrowser> webBrowser1;
    std::unique_ptr<WebEngineBrowser> webBrowser2;
    std::unique_ptr<AcquisitionRun> run;
    TFrmLogin *login = nullptr;
};
