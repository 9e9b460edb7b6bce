#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// The one way out to the directory: every request of a run's pages, whoever
// makes it (the run, a form the run sends, a redirect, a page's own
// navigation), starts no sooner than the pause after the start of the one
// before. Measured from the start, the work on a page overlaps the pause
// instead of adding to it. Requests leave in the order they came.
class RequestGate : public QObject
{
    Q_OBJECT
public:
    explicit RequestGate(QObject *parent = nullptr);

    void setPauseMs(int ms);

    // Sends request once the gate opens, from the event loop, never inside
    // this call. A request of the same sender still waiting is dropped for it.
    void pass(const QObject *sender, std::function<void()> request);
    // Drops what sender has waiting.
    void drop(const QObject *sender);
    // A request let out has really started now: a browser starting its
    // processes can send the first one late, and the pause counts from then.
    void started();

private:
    struct Waiting
    {
        const QObject *sender;
        std::function<void()> request;
    };

    void openLater();
    void open();

    int pause = 1000;
    QElapsedTimer lastStart;
    QTimer timer;
    QList<Waiting> queue;
};
