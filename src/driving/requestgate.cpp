#include "driving/requestgate.h"

#include <algorithm>

RequestGate::RequestGate(QObject *parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    // A coarse timer may fire 5 % early; the site is promised the full pause.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &RequestGate::open);
}

void RequestGate::setPauseMs(int ms)
{
    pause = ms;
}

void RequestGate::pass(const QObject *sender, std::function<void()> request)
{
    drop(sender);
    queue.append({sender, std::move(request)});
    if (!timer.isActive())
        openLater();
}

void RequestGate::drop(const QObject *sender)
{
    queue.removeIf([sender](const Waiting &waiting) { return waiting.sender == sender; });
}

void RequestGate::started()
{
    lastStart.start();
}

void RequestGate::openLater()
{
    const qint64 left = lastStart.isValid() ? pause - lastStart.elapsed() : 0;
    timer.start(int(std::max<qint64>(left, 0)));
}

void RequestGate::open()
{
    if (queue.isEmpty())
        return;
    // The timer may still be a millisecond short of the pause.
    if (lastStart.isValid() && lastStart.elapsed() < pause) {
        openLater();
        return;
    }
    lastStart.start();
    const std::function<void()> request = queue.takeFirst().request;
    if (!queue.isEmpty())
        openLater();
    request();
}
