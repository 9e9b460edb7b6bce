#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QVariantMap>

// A session bus of the test's own for the program, with a notification
// service on it that keeps every notice, and an ear for the taskbar progress
// the program announces there.
class DesktopBus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    ~DesktopBus() override;

    // Starts the bus and takes the notification service's name on it; false with a warning.
    bool start();
    // For the program's DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return busAddress; }

    struct Notice
    {
        QString summary;
        QString body;
    };
    QList<Notice> notices;
    // Each Update's progress while it is shown; -1 when it is hidden.
    QList<double> progress;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);

private slots:
    void update(const QDBusMessage &message);

private:
    QProcess daemon;
    QString busAddress;
};
