#pragma once

#include "areadatabase.h"

#include <QEvent>
#include <QWidget>

#include <array>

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
class TFrmMain : public QWidget
{
    Q_OBJECT
public:
    // Posted to itself once shown, so the start-up work runs with the window on screen.
    static constexpr QEvent::Type WM_DEFERRED_SHOW = QEvent::Type(QEvent::User + 100);

    TFrmMain(const QString &programFolder, UserDialogs &dialogs, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Closes like a close the user confirmed: no question, the conditions are saved.
    void closeConfirmed();

    QString dbPath() const;
    QString iniPath() const;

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
    bool FormCloseQuery();
    void LoadConditions();
    void SaveConditions();
    int checkedSort() const;
    bool isRunning() const;

    QString programFolder;
    UserDialogs &dialogs;
    AreaDatabase areaDb;
    int ctgrIndex = 0;
    bool deferredShowPosted = false;
    bool closeAllowed = false;   // a close that needs no question
    bool endingWithoutSave = false;
};
