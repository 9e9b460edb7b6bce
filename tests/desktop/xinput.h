#pragma once

#include <QPoint>
#include <QString>

// Real input through the X server's test extension, as xdotool sends it on $DISPLAY.
namespace XInput {

bool click(const QPoint &at, int button = 1);
// Two clicks in the time the window manager takes for a double click.
bool doubleClick(const QPoint &at);
// Presses on from, moves to to, releases: how a window is dragged by its title bar.
bool drag(const QPoint &from, const QPoint &to);
bool moveMouse(const QPoint &to);
bool type(const QString &text);
bool key(const QString &keys);

} // namespace XInput
