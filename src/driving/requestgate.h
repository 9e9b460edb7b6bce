#pragma once

#include "driving/runclock.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The one way out to the directory: every request of a run's pages, whoever
// makes it (the run, a form the run sends, a redirect, a page's own
// navigation), starts no sooner than the pause after the start of the one
// before. Measured from the start, the work on a page overlaps the pause
// instead of adding to it. Requests leave in the order they came.
class RequestGate : public QObject
{
    Q_OBJECT
public:
    explicit RequestGate(RunClock &clock = RunClock::system(), QObject *parent = nullptr);
    ~RequestGate() override;

    void setPauseMs(int ms);
    // The run's clock, which the pause is kept on.
    RunClock &clock() const;

    // Sends request once the gate opens, from the event loop, never inside
    // this call. A request of the same sender still waiting is dropped for it.
    void pass(const QObject *sender, std::function<void()> request);
    // Drops what sender has waiting.
    void drop(const QObject *sender);
    // A request let out has really started now: a browser starting its
    // processes can send the first one late, and the pause counts from then.
    void started();

signals:
    // A request leaves now, at atMs on the gate's clock: every request, in order.
    void letOut(qint64 atMs);

private:
    struct Waiting
    {
        const QObject *sender;
        std::function<void()> request;
    };

    void openLater();
    void open();
    qint64 pauseLeft() const;

    RunClock &runClock;
    int pause = 1000;
    std::optional<qint64> lastStart; // on the clock
    std::unique_ptr<ClockTimer> timer;
    QList<Waiting> queue;
};
