#pragma once

#include "extraction/csvoutput.h"

#include <QString>

// The output file and the file type chosen with it in the save dialog.
struct SaveChoice
{
    QString path; // empty when the user cancels
    CsvEncoding encoding = CsvEncoding::CodePage932;
};

// The one seam for modal questions, notices and the save dialog, so tests answer them.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;
    // A Yes/No question; true only on Yes.
    virtual bool ask(const QString &text, const QString &caption, bool defaultNo = false) = 0;
    // A notice with one OK button.
    virtual void tell(const QString &text, const QString &caption) = 0;
    // The run the open questions were about has ended: they close, as answered
    // No, and the notice of its end takes their place.
    virtual void withdrawQuestions() = 0;
    // The output file, offered under defaultName with fileType selected.
    virtual SaveChoice saveFileName(const QString &defaultName, CsvEncoding fileType) = 0;
};
