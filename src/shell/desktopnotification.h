#pragma once

#include <QString>

// A notice on the desktop through the freedesktop notification service on the
// session bus: after a long run the window is rarely in front. Without a
// session bus or a notification service nothing is shown and nothing fails.
class DesktopNotification
{
public:
    void show(const QString &summary, const QString &body);
};
