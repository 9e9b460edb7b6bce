/*
 * Builds a Notify call for the freedesktop notification service on the session bus and sends it
 * either without waiting or by blocking for a short time. Both entry points share Notice, which
 * yields nothing when the session bus is not connected, so in that case neither call sends
 * anything or reports a failure.
 */
#include "platform/desktopnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace {

constexpr int exitWaitMs = 3000;

// The arguments follow Notify's order: application name, a replaces-id of 0 so each notice is new,
// icon, summary, body, no actions, hints naming the desktop entry, and the expiry.
std::optional<QDBusMessage> Notice(const QString &summary, const QString &body)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                          "org.freedesktop.Notifications", "Notify");
    // Expires never: the user may come back hours later.
    message << QString("Lodorin") << 0u << QString("lodorin") << summary << body << QStringList()
            << QVariantMap{{"desktop-entry", QString("lodorin")}} << 0;
    return message;
}

} // namespace

void DesktopNotification::show(const QString &summary, const QString &body)
{
    // Sent without waiting for the reply, which is an error when no service runs.
    if (const std::optional<QDBusMessage> message = Notice(summary, body))
        QDBusConnection::sessionBus().send(*message);
}

void DesktopNotification::showBeforeExit(const QString &summary, const QString &body)
{
    // Blocks for at most exitWaitMs, 3000 ms, so the call reaches the service before the process
    // goes away.
    if (const std::optional<QDBusMessage> message = Notice(summary, body))
        QDBusConnection::sessionBus().call(*message, QDBus::Block, exitWaitMs);
}
