#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

// A timer on a RunClock: single-shot, started over by every start.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Fires timeout once, ms from now on its clock.
    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

// The time a run keeps: the pause between requests, the step time-outs and
// the waits the directory asks for. The system's, or one a test moves by hand.
class RunClock
{
public:
    virtual ~RunClock() = default;

    // Milliseconds from a fixed point; never goes back.
    virtual qint64 now() const = 0;
    // The wall clock, for a date the directory names.
    virtual QDateTime currentDateTimeUtc() const = 0;
    virtual std::unique_ptr<ClockTimer> timer() = 0;

    // The system's clock, for whoever is given no other.
    static RunClock &system();
};
