#pragma once

#include <QString>

// The one seam for modal questions, notices and the save dialog, so tests answer them.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;
    // A Yes/No question; true only on Yes.
    virtual bool ask(const QString &text, const QString &caption, bool defaultNo = false) = 0;
    // A notice with one OK button.
    virtual void tell(const QString &text, const QString &caption) = 0;
    // The output file; empty when the user cancels.
    virtual QString saveFileName(const QString &defaultName) = 0;
};
