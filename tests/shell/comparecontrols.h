/*
 * Gathers a comparison dialog's three line edits and five buttons, each looked up once by object
 * name through FindControl when the struct is built. A test can then fill the fields and press the
 * buttons without knowing the dialog's layout. The struct holds only pointers into the dialog's
 * own children.
 */
#pragma once

#include "mainwindowcontrols.h"

#include <QLineEdit>
#include <QPushButton>

// The dialog's controls, found by their names as the dialog gives them.
struct CompareControls
{
    explicit CompareControls(const QObject *dialog)
        : edtEarlier(FindControl<QLineEdit>(dialog, "edtEarlier"))
        , edtLater(FindControl<QLineEdit>(dialog, "edtLater"))
        , edtOutput(FindControl<QLineEdit>(dialog, "edtOutput"))
        , btnEarlier(FindControl<QPushButton>(dialog, "btnEarlier"))
        , btnLater(FindControl<QPushButton>(dialog, "btnLater"))
        , btnOutput(FindControl<QPushButton>(dialog, "btnOutput"))
        , btnCompare(FindControl<QPushButton>(dialog, "btnCompare"))
        , btnCancel(FindControl<QPushButton>(dialog, "btnCancel"))
    {
    }
    QLineEdit *edtEarlier;
    QLineEdit *edtLater;
    QLineEdit *edtOutput;
    QPushButton *btnEarlier;
    QPushButton *btnLater;
    QPushButton *btnOutput;
    QPushButton *btnCompare;
    QPushButton *btnCancel;
};
