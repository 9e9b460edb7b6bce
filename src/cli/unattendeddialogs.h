#pragma once

#include "run/userdialogs.h"

#include <QString>

#include <functional>

// The questions of a run answered as the command line asked: the file is the
// given one, an interrupted run is continued only when asked for, a stop is
// always confirmed and the finished file is not opened. Notices are printed.
class UnattendedDialogs : public UserDialogs
{
public:
    UnattendedDialogs(const QString &output, bool continueRun, std::function<void(const QString &)> print);

    bool ask(const QString &text, const QString &caption, bool defaultNo) override;
    void tell(const QString &text, const QString &caption) override;
    QString saveFileName(const QString &defaultName) override;

private:
    QString output;
    bool continueRun;
    std::function<void(const QString &)> print;
};
