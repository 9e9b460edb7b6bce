/*
 * Queues requests and lets them out one at a time through a single timer, each no sooner than the
 * pause after the last start. `open` takes the first request, rearms the timer if more wait, emits
 * the start time and then runs the request. `started` moves that start time to when a request
 * really began.
 */
#include "driving/requestgate.h"

#include <algorithm>

RequestGate::RequestGate(RunClock &clock, QObject *parent)
    : QObject(parent)
    , runClock(clock)
    , timer(clock.timer())
{
    connect(timer.get(), &ClockTimer::timeout, this, &RequestGate::open);
}

RequestGate::~RequestGate() = default;

void RequestGate::setPauseMs(int ms)
{
    pause = ms;
}

RunClock &RequestGate::clock() const
{
    return runClock;
}

void RequestGate::pass(const QObject *sender, std::function<void()> request)
{
    // Replacing instead of appending keeps at most one waiting request per sender.
    drop(sender);
    queue.append({sender, std::move(request)});
    if (!timer->isActive())
        openLater();
}

void RequestGate::drop(const QObject *sender)
{
    queue.removeIf([sender](const Waiting &waiting) { return waiting.sender == sender; });
}

void RequestGate::started()
{
    lastStart = runClock.now();
}

qint64 RequestGate::pauseLeft() const
{
    // Before any start there is no pause left; once the pause has passed the value goes negative,
    // which `openLater` clamps to zero.
    return lastStart ? pause - (runClock.now() - *lastStart) : 0;
}

void RequestGate::openLater()
{
    timer->start(std::max<qint64>(pauseLeft(), 0));
}

void RequestGate::open()
{
    if (queue.isEmpty())
        return;
    // The system's timer may still be a millisecond short of the pause.
    if (pauseLeft() > 0) {
        openLater();
        return;
    }
    lastStart = runClock.now();
    const std::function<void()> request = queue.takeFirst().request;
    // The timer is rearmed before the request runs, so a `pass` made inside the request finds it
    // active and does not restart it.
    if (!queue.isEmpty())
        openLater();
    emit letOut(*lastStart);
    request();
}
