#pragma once

#include "shell/userdialogs.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>

class QWidget;

// Questions and notices as message boxes that stay on top, and the save dialog.
class MessageBoxDialogs : public UserDialogs
{
public:
    explicit MessageBoxDialogs(QWidget *owner = nullptr) : owner(owner) {}
    // The window the dialogs open over, once it exists.
    void setOwner(QWidget *window) { owner = window; }

    bool ask(const QString &text, const QString &caption, bool defaultNo = false) override;
    void tell(const QString &text, const QString &caption) override;
    SaveChoice saveFileName(const QString &defaultName, CsvEncoding fileType) override;
    void withdrawQuestions() override;

    // The program is ending: every dialog and menu open in it is cancelled,
    // questions included (as answered No), and later calls return at once the same way.
    void dismissAll();

private:
    QWidget *owner;
    QList<QPointer<QMessageBox>> questions; // open, innermost last
    bool dismissed = false;
};
