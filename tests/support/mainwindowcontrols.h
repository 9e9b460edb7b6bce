#pragma once

#include "shell/checklistbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <array>

// A child of window by its object name; a missing one stops the test program,
// since every later step would act on nothing.
template<typename T>
T *FindControl(const QObject *window, const QString &name)
{
    T *control = window->findChild<T *>(name);
    if (!control)
        qFatal("no control %s", qPrintable(name));
    return control;
}

// The main window's controls, found by their names as the window gives them.
struct MainWindowControls
{
    explicit MainWindowControls(const QObject *window)
        : lblStatus(FindControl<QLabel>(window, "lblStatus"))
        , btnAction(FindControl<QPushButton>(window, "btnAction"))
        , btnClear(FindControl<QPushButton>(window, "btnClear"))
        , chkCtgr(FindControl<QCheckBox>(window, "chkCtgr"))
        , cmbCtgr(FindControl<QComboBox>(window, "cmbCtgr"))
        , clstCtgr(FindControl<CheckListBox>(window, "clstCtgr"))
        , btnCancel(FindControl<QPushButton>(window, "btnCancel"))
        , chkArea(FindControl<QCheckBox>(window, "chkArea"))
        , cmbArea(FindControl<QComboBox>(window, "cmbArea"))
        , clstArea(FindControl<CheckListBox>(window, "clstArea"))
        , prgBar(FindControl<QProgressBar>(window, "prgBar"))
        , lblCount(FindControl<QLabel>(window, "lblCount"))
        , chkCount(FindControl<QCheckBox>(window, "chkCount"))
        , edtCount(FindControl<QLineEdit>(window, "edtCount"))
    {
        for (int n = 0; n < 6; ++n)
            rdSort[n] = FindControl<QRadioButton>(window, QStringLiteral("rdSort%1").arg(n + 1));
    }

    QLabel *lblStatus;
    QPushButton *btnAction;
    QPushButton *btnClear;
    QCheckBox *chkCtgr;
    QComboBox *cmbCtgr;
    CheckListBox *clstCtgr;
    QPushButton *btnCancel;
    QCheckBox *chkArea;
    QComboBox *cmbArea;
    CheckListBox *clstArea;
    QProgressBar *prgBar;
    QLabel *lblCount;
    QCheckBox *chkCount;
    QLineEdit *edtCount;
    std::array<QRadioButton *, 6> rdSort{}; // in the window's order
};
