#pragma once

#include <QCommandLineParser>
#include <QString>

#include <cstdio>

// What the commands write outside their progress line: a line of their own
// on standard error, and their usage.

inline void PrintLine(const QString &line)
{
    std::fputs((line + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Qt's own first line names the executable; each command has its own.
inline QString UsageText(const QCommandLineParser &parser, const QString &firstLine)
{
    QString text = parser.helpText();
    text.replace(0, text.indexOf(u'\n'), firstLine);
    return text;
}
