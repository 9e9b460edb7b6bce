#pragma once

#include "driving/runclock.h"

#include <QList>

#include <algorithm>
#include <memory>

// A clock that moves only when the test moves it: advance() fires the timers
// that fall due on the way, each at its own time, in the order they fall due.
class ManualClock : public RunClock
{
public:
    explicit ManualClock(const QDateTime &wallTime = QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC))
        : wallStart(wallTime)
    {
    }

    qint64 now() const override { return state->now; }
    QDateTime currentDateTimeUtc() const override { return wallStart.addMSecs(state->now); }
    std::unique_ptr<ClockTimer> timer() override { return std::make_unique<Timer>(state); }

    // Also fires a timer that one firing on the way started, if it falls due by then.
    void advance(qint64 ms)
    {
        const qint64 until = state->now + ms;
        while (Timer *due = state->firstDue(until)) {
            state->now = due->due;
            due->active = false;
            emit due->timeout();
        }
        state->now = until;
    }

private:
    struct Timer;
    // Shared with the timers, which may outlive the clock.
    struct State
    {
        qint64 now = 0;
        quint64 starts = 0;
        QList<Timer *> timers;

        Timer *firstDue(qint64 until) const
        {
            Timer *first = nullptr;
            for (Timer *timer : timers) {
                if (timer->active && timer->due <= until
                    && (!first || std::pair(timer->due, timer->order) < std::pair(first->due, first->order)))
                    first = timer;
            }
            return first;
        }
    };
    struct Timer final : ClockTimer
    {
        explicit Timer(std::shared_ptr<State> clockState)
            : state(std::move(clockState))
        {
            state->timers.append(this);
        }
        ~Timer() override { state->timers.removeOne(this); }

        void start(qint64 ms) override
        {
            due = state->now + std::max<qint64>(ms, 0);
            order = ++state->starts;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        std::shared_ptr<State> state;
        qint64 due = 0;
        quint64 order = 0; // of two due at once, the one started first fires first
        bool active = false;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
    QDateTime wallStart;
};
