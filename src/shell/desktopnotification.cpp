#include "desktopnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void DesktopNotification::show(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                          "org.freedesktop.Notifications", "Notify");
    // Expires never: the user may come back hours later. Sent without waiting
    // for the reply, which is an error when no service runs.
    message << QString("Lodorin") << 0u << QString("lodorin") << summary << body << QStringList()
            << QVariantMap{{"desktop-entry", QString("lodorin")}} << 0;
    bus.send(message);
}
