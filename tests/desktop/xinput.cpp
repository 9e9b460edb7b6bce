/*
 * Sends real pointer and keyboard input by running the xdotool command once per action, each
 * function reporting whether the command exited with 0. Every pointer action first moves the mouse
 * with --sync, so the command waits until the pointer has arrived before it clicks, presses or
 * releases.
 */
#include "xinput.h"

#include <QProcess>

namespace {

bool xdotool(const QStringList &arguments)
{
    // QProcess::execute blocks until the command ends; a command that cannot be started or crashes
    // gives a nonzero result, hence false.
    return QProcess::execute("xdotool", arguments) == 0;
}

QStringList at(const QPoint &point)
{
    return {"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())};
}

} // namespace

namespace XInput {

bool click(const QPoint &point, int button)
{
    return xdotool(at(point) + QStringList{"click", QString::number(button)});
}

bool doubleClick(const QPoint &point)
{
    return xdotool(at(point) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
}

bool drag(const QPoint &from, const QPoint &to)
{
    // Steps with pauses: the window manager starts a move only after motion beyond its threshold.
    const QPoint step = from + (to - from) / 10;
    // Example: from (0,0) to (100,50) the pointer passes through (10,5), pausing 0.2 s at each
    // point before the release.
    return xdotool(at(from) + QStringList{"mousedown", "1", "sleep", "0.2"} + at(step) + QStringList{"sleep", "0.2"}
                   + at(to) + QStringList{"sleep", "0.2", "mouseup", "1"});
}

bool moveMouse(const QPoint &to)
{
    return xdotool(at(to));
}

bool type(const QString &text)
{
    return xdotool({"type", "--delay", "30", text});
}

bool key(const QString &keys)
{
    return xdotool({"key", keys});
}

} // namespace XInput
