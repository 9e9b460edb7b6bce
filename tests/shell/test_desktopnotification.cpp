// The notice at a run's end, received by a notification service of the
// test's own on a session bus of its own.
#include "shell/desktopnotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QtTest>

// Answers Notify as a desktop's notification service does, and keeps what it was sent.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<QVariantList> received;
public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        received.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        return uint(received.size());
    }
};

class TestDesktopNotification : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void noticeReachesTheService();

private:
    QProcess bus;
    NotificationService service;
};

void TestDesktopNotification::initTestCase()
{
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    QVERIFY(bus.waitForStarted());
    QVERIFY(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    // The program's session bus is looked up on first use, so this must come before it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QDBusConnection server = QDBusConnection::connectToBus(address, "service");
    QVERIFY(server.isConnected());
    QVERIFY(server.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService("org.freedesktop.Notifications"));
}

void TestDesktopNotification::cleanupTestCase()
{
    bus.terminate();
    bus.waitForFinished();
}

void TestDesktopNotification::noticeReachesTheService()
{
    DesktopNotification().show("弁護士情報の取得処理が完了しました。", "完了: 3行\n/tmp/弁護士リスト.csv");
    QTRY_COMPARE(service.received.size(), 1);
    const QVariantList &notice = service.received.first();
    QCOMPARE(notice.at(0).toString(), "Lodorin");
    QCOMPARE(notice.at(1).toUInt(), 0u); // a notice of its own, replacing none
    QCOMPARE(notice.at(3).toString(), "弁護士情報の取得処理が完了しました。");
    QCOMPARE(notice.at(4).toString(), "完了: 3行\n/tmp/弁護士リスト.csv");
    QCOMPARE(notice.at(6).toMap().value("desktop-entry").toString(), "lodorin");
    QCOMPARE(notice.at(7).toInt(), 0); // stays until the user has seen it
}

QTEST_GUILESS_MAIN(TestDesktopNotification)
#include "test_desktopnotification.moc"
