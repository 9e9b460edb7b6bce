#pragma once

#include "cli/textwidth.h"
#include "platform/terminal.h"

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
    std::fputs(ToTerminal(TerminalSafe(line) + u'\n').constData(), stderr);
    std::fflush(stderr);
}

// A command's help on standard output, in lines as wide as its terminal
// (at least 40 columns), or 80 where it goes elsewhere.
inline void PrintHelp(const QString &text)
{
    const int columns = IsTerminal(stdout) ? TerminalColumns(stdout) : 0;
    std::fputs(ToTerminal(FitToColumns(text, columns > 0 ? qMax(columns, 40) : 80)).constData(), stdout);
}

// A command's usage: its first line, what it does, then its options and
// arguments, each on a line of its own for PrintHelp to wrap.
inline QString UsageText(const QString &firstLine, const QString &description,
                         const QList<QCommandLineOption> &options,
                         const QList<std::pair<QString, QString>> &arguments = {})
{
    QStringList names;
    qsizetype width = 0;
    for (const QCommandLineOption &option : options) {
        QStringList spelled;
        for (const QString &name : option.names())
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString shown = spelled.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            shown += QStringLiteral(" <%1>").arg(option.valueName());
        names << shown;
        width = qMax(width, shown.size());
    }
    for (const auto &[name, meaning] : arguments)
        width = qMax(width, name.size());
    QString text = firstLine + u'\n' + description + QStringLiteral("\n\nオプション:\n");
    for (qsizetype i = 0; i < options.size(); ++i)
        text += QStringLiteral("  ") + names.at(i).leftJustified(width) + QStringLiteral("  ") + options.at(i).description() + u'\n';
    if (!arguments.isEmpty()) {
        text += QStringLiteral("\n引数:\n");
        for (const auto &[name, meaning] : arguments)
            text += QStringLiteral("  ") + name.leftJustified(width) + QStringLiteral("  ") + meaning + u'\n';
    }
    return text;
}
