/*
 * Sends the launcher entry's Update signal on the session bus, with the progress as a fraction of
 * maximum.
 */
#include "taskbarprogress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

void TaskbarProgress::setProgress(int value, int maximum)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createSignal("/com/canonical/unity/launcherentry/lodorin",
                                                      "com.canonical.Unity.LauncherEntry", "Update");
    // Hidden at value 0 or with no maximum, which also avoids dividing by zero; 250 of 1000 sends
    // 0.25.
    const bool visible = maximum > 0 && value > 0;
    message << QString("application://lodorin.desktop")
            << QVariantMap{{"progress", visible ? double(value) / maximum : 0.0}, {"progress-visible", visible}};
    bus.send(message);
}
