// The gate every request of a run passes: order, one waiting request a
// sender, dropping, and the pause counted from the last real start.
#include "driving/requestgate.h"
#include "manualclock.h"

#include <QSignalSpy>
#include <QTest>

class TestRequestGate : public QObject
{
    Q_OBJECT
private slots:
    // On the system's clock: the gate's timer goes off in the event loop.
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
        ManualClock clock;
        RequestGate gate(clock);
        gate.setPauseMs(0);
        QObject list, detail;
        QStringList sent;
        gate.pass(&list, [&] { sent << "list"; });
        gate.pass(&detail, [&] { sent << "detail"; });
        gate.drop(&list);
        clock.advance(24 * 3600 * 1000);
        QCOMPARE(sent, QStringList{"detail"});
    }

    // Each start is the pause after the one before, not a millisecond sooner,
    // also after a start the browser reports late; the gate tells each one.
    void pauseCountsFromTheLastStart()
    {
        constexpr int pause = 50;
        ManualClock clock;
        RequestGate gate(clock);
        gate.setPauseMs(pause);
        QSignalSpy letOut(&gate, &RequestGate::letOut);
        QObject sender;
        QList<qint64> starts;
        const auto send = [&] { gate.pass(&sender, [&] { starts << clock.now(); }); };
        send();
        clock.advance(0);
        QCOMPARE(starts, QList<qint64>{0});
        send();
        clock.advance(pause - 1);
        QCOMPARE(starts.size(), 1);
        clock.advance(1);
        QCOMPARE(starts, (QList<qint64>{0, pause}));

        clock.advance(pause / 2);
        const qint64 lateStart = clock.now();
        gate.started();
        send();
        clock.advance(pause - 1);
        QCOMPARE(starts.size(), 2);
        clock.advance(10 * pause);
        QCOMPARE(starts, (QList<qint64>{0, pause, lateStart + pause}));

        QList<qint64> told;
        for (const QList<QVariant> &signal : letOut)
            told << signal.at(0).toLongLong();
        QCOMPARE(told, starts);
    }
};

QTEST_GUILESS_MAIN(TestRequestGate)
#include "test_requestgate.moc"
