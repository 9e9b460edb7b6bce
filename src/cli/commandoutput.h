#pragma once

#include <QCommandLineParser>
#include <QString>

#include <cstdio>

// What the commands write outside their progress line: a line of their own
// on standard error, and their usage.

// Control characters (in a file name, say) shown as \x1b and the like: on a
// terminal they could clear the screen or forge a line.
inline QString TerminalSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            safe += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    return safe;
}

inline void PrintLine(const QString &line)
{
    std::fputs((TerminalSafe(line) + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Qt's own first line names the executable; each command has its own.
inline QString UsageText(const QCommandLineParser &parser, const QString &firstLine)
{
    QString text = parser.helpText();
    text.replace(0, text.indexOf(u'\n'), firstLine);
    return text;
}
