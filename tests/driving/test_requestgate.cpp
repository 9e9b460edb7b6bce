// The gate every request of a run passes: order, one waiting request a
// sender, dropping, and the pause counted from the last real start.
#include "driving/requestgate.h"

#include <QElapsedTimer>
#include <QTest>

class TestRequestGate : public QObject
{
    Q_OBJECT
private slots:
    void requestsLeaveInTurnNeverInsideTheCall()
    {
        RequestGate gate;
        gate.setPauseMs(0);
        QObject list, detail;
        QStringList sent;
        gate.pass(&list, [&] { sent << "list 1"; });
        gate.pass(&detail, [&] { sent << "detail"; });
        gate.pass(&list, [&] { sent << "list 2"; }); // replaces list 1
        QVERIFY(sent.isEmpty());
        QTRY_COMPARE(sent, (QStringList{"detail", "list 2"}));
    }

    void droppedRequestNeverLeaves()
    {
        RequestGate gate;
        gate.setPauseMs(0);
        QObject list, detail;
        QStringList sent;
        gate.pass(&list, [&] { sent << "list"; });
        gate.pass(&detail, [&] { sent << "detail"; });
        gate.drop(&list);
        QTRY_COMPARE(sent, QStringList{"detail"});
        QTest::qWait(20);
        QCOMPARE(sent, QStringList{"detail"});
    }

    // Each start is at least the pause after the one before, also after a
    // start the browser reports late.
    void pauseCountsFromTheLastStart()
    {
        constexpr int pause = 50;
        RequestGate gate;
        gate.setPauseMs(pause);
        QObject sender;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> starts;
        const auto send = [&] { gate.pass(&sender, [&] { starts << clock.elapsed(); }); };
        send();
        QTRY_COMPARE(starts.size(), 1);
        send();
        QTRY_COMPARE(starts.size(), 2);
        QVERIFY(starts.at(1) - starts.at(0) >= pause);

        QTest::qWait(pause / 2);
        const qint64 lateStart = clock.elapsed();
        gate.started();
        send();
        QTRY_COMPARE(starts.size(), 3);
        QVERIFY(starts.at(2) - lateStart >= pause);
    }
};

QTEST_GUILESS_MAIN(TestRequestGate)
#include "test_requestgate.moc"
