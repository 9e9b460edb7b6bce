#pragma once

#include <QString>

// A notice on the desktop through the freedesktop notification service on the
// session bus: after a long run the window is rarely in front, and a run of
// the timer has no window at all. Without a session bus or a notification
// service nothing is shown and nothing fails.
class DesktopNotification
{
public:
    void show(const QString &summary, const QString &body);
    // The same for a program about to end: waits a few seconds at most for
    // the service to take the notice, which a message still queued would not reach.
    void showBeforeExit(const QString &summary, const QString &body);
};
