#pragma once

#include "changes/comparefiles.h"
#include "run/progressrecords.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class UserDialogs;

// The comparison of two collections: the earlier file, the later file and the
// change list's file, typed or chosen through 参照...; then the change list
// with its counts and the offer to open it, or the reason it was not made.
// An existing file is replaced only when the user says so, the file of an
// interrupted run never.
// Its controls carry their names as object names, for whoever looks them up.
class CompareDialog : public QDialog
{
    Q_OBJECT
public:
    // interruptedRuns: the records of interrupted runs, whose files are refused.
    // openFile: how the change list is opened when the user asks for it.
    CompareDialog(UserDialogs &dialogs, const ProgressRecords &interruptedRuns,
                std::function<void(const QString &)> openFile, QWidget *owner);

    // The change list's name offered beside a later file: 弁護士リスト.csv gives 弁護士リスト_変更.csv.
    static QString offeredOutput(const QString &later);

private:
    void createControls();
    void browseEarlier();
    void browseLater();
    void browseOutput();
    void compareChosen();
    void laterChanged();
    // An existing file in the dialog's field or, failing that, the other input's folder.
    QString chooseInput(QLineEdit *field, const QString &caption);
    // The comparison under the busy cursor.
    CompareResult compare(const CompareRequest &request);

    QLineEdit *earlierField;
    QLineEdit *laterField;
    QLineEdit *outputField;

    UserDialogs &dialogs;
    ProgressRecords interruptedRuns;
    std::function<void(const QString &)> openFile;
    QString offered;   // the output name last offered, replaced while the user keeps it
    QString confirmed; // the output the save dialog asked about replacing
};
