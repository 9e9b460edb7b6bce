#pragma once

#include "run/userdialogs.h"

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
    QString saveFileName(const QString &defaultName) override;

private:
    QWidget *owner;
};
