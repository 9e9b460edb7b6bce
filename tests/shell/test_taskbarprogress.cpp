// The taskbar progress signal, received on a session bus of the test's own.
#include "shell/taskbarprogress.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// Checks that TaskbarProgress turns a value and a maximum into exactly one launcher-entry Update
// signal on a private session bus. initTestCase starts a dbus-daemon and reads the address it
// prints. It exports that address before any TaskbarProgress exists, then subscribes Listener,
// through a separate "watcher" connection, to Update on the program's entry path. Each data row
// builds a TaskbarProgress, sets the progress and waits until one signal has arrived. It then
// checks that the first argument names the desktop entry and that the property map carries the
// expected fraction and visibility: 1 of 4 gives 0.25 and shown, 0 of 6 gives 0.0 and hidden.
// cleanupTestCase stops the daemon.
class Listener : public QObject
{
    Q_OBJECT
public:
    QList<QVariantList> updates;
public slots:
    void update(const QDBusMessage &message) { updates.append(message.arguments()); }
};

class TestTaskbarProgress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void updatesFollowTheProgress_data();
    void updatesFollowTheProgress();

private:
    QProcess bus;
    Listener listener;
};

void TestTaskbarProgress::initTestCase()
{
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    QVERIFY(bus.waitForStarted());
    QVERIFY(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    // The program's session bus is looked up on first use, so this must come before it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QDBusConnection watcher = QDBusConnection::connectToBus(address, "watcher");
    QVERIFY(watcher.isConnected());
    QVERIFY(watcher.connect(QString(), "/com/canonical/unity/launcherentry/lodorin",
                            "com.canonical.Unity.LauncherEntry", "Update", &listener,
                            SLOT(update(QDBusMessage))));
}

void TestTaskbarProgress::cleanupTestCase()
{
    bus.terminate();
    bus.waitForFinished();
}

void TestTaskbarProgress::updatesFollowTheProgress_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("visible");
    QTest::newRow("first of four") << 1 << 4 << 0.25 << true;
    QTest::newRow("done") << 6 << 6 << 1.0 << true;
    QTest::newRow("idle") << 0 << 6 << 0.0 << false;
    QTest::newRow("no run yet") << 0 << 0 << 0.0 << false;
}

void TestTaskbarProgress::updatesFollowTheProgress()
{
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(double, progress);
    QFETCH(bool, visible);
    listener.updates.clear();
    TaskbarProgress().setProgress(value, maximum);
    QTRY_COMPARE(listener.updates.size(), 1);
    const QVariantList args = listener.updates.first();
    QCOMPARE(args.value(0).toString(), "application://lodorin.desktop");
    const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(1));
    QCOMPARE(properties.value("progress").toDouble(), progress);
    QCOMPARE(properties.value("progress-visible").toBool(), visible);
}

QTEST_GUILESS_MAIN(TestTaskbarProgress)
#include "test_taskbarprogress.moc"
