/*
 * The run's clock as the system keeps it: a monotonic millisecond count that starts when the clock
 * is made, the UTC wall clock, and a fresh single-shot precise timer for each caller.
 * RunClock::system hands out one shared clock, built on first use.
 */
#include "driving/runclock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

class SystemTimer final : public ClockTimer
{
public:
    SystemTimer()
    {
        timer.setSingleShot(true);
        // A coarse timer may fire 5 % early; the directory is promised the whole pause or wait.
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }

    // A negative delay is started as 0, so the timeout still comes on a later turn of the event
    // loop.
    void start(qint64 ms) override { timer.start(std::chrono::milliseconds(std::max<qint64>(ms, 0))); }
    void stop() override { timer.stop(); }
    bool isActive() const override { return timer.isActive(); }

private:
    QTimer timer;
};

class SystemClock final : public RunClock
{
public:
    SystemClock() { started.start(); }

    qint64 now() const override { return started.elapsed(); }
    QDateTime currentDateTimeUtc() const override { return QDateTime::currentDateTimeUtc(); }
    std::unique_ptr<ClockTimer> timer() override { return std::make_unique<SystemTimer>(); }

private:
    QElapsedTimer started;
};

} // namespace

RunClock &RunClock::system()
{
    static SystemClock clock;
    return clock;
}
