#include "unattendeddialogs.h"

#include <utility>

UnattendedDialogs::UnattendedDialogs(const QString &output, bool continueRun,
                                     std::function<void(const QString &)> print)
    : output(output)
    , continueRun(continueRun)
    , print(std::move(print))
{
}

bool UnattendedDialogs::ask(const QString &, const QString &caption, bool)
{
    // The run's questions differ by caption: continue an interrupted run,
    // confirm a stop, open the finished file.
    if (caption == QStringLiteral("取得再開"))
        return continueRun;
    return caption == QStringLiteral("終了確認");
}

void UnattendedDialogs::tell(const QString &text, const QString &)
{
    print(QString(text).replace(u'\n', u' '));
}

QString UnattendedDialogs::saveFileName(const QString &)
{
    return output;
}
