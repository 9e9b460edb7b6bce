/*
 * Runs a private session bus for the program under test and serves the notification service on it,
 * so each Notify call is kept in notices. It also records the progress of taskbar Update signals
 * sent on lodorin's launcher path. Call start before address().
 */
#include "desktopbus.h"

#include "desktopsession.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDebug>

DesktopBus::~DesktopBus()
{
    if (!busAddress.isEmpty())
        QDBusConnection::disconnectFromBus("desktop-test");
    DesktopSession::stop(daemon);
}

bool DesktopBus::start()
{
    DesktopSession::killWithParent(daemon);
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) {
        qWarning() << "dbus-daemon did not start";
        return false;
    }
    // With --print-address the daemon writes its bus address as its first output line; trimming
    // drops the newline.
    busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, "desktop-test");
    if (!bus.isConnected() || !bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots)
        || !bus.registerService("org.freedesktop.Notifications")
        || !bus.connect(QString(), "/com/canonical/unity/launcherentry/lodorin", "com.canonical.Unity.LauncherEntry",
                        "Update", this, SLOT(update(QDBusMessage)))) {
        qWarning() << "no notification service on" << busAddress << bus.lastError().message();
        return false;
    }
    return true;
}

uint DesktopBus::Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                        const QStringList &, const QVariantMap &, int)
{
    notices.append({summary, body});
    // The id returned is the notice's one-based position in notices, so each call gets a distinct
    // id.
    return uint(notices.size());
}

void DesktopBus::update(const QDBusMessage &message)
{
    const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(1));
    // The second signal argument holds the property map; a hidden bar is recorded as -1.
    progress.append(properties.value("progress-visible").toBool() ? properties.value("progress").toDouble() : -1);
}
