#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class SingleInstance;

// Which copy holds the lock, as it answers a second start.
enum class HolderKind
{
    Unknown, // no answer in time: a copy that is starting, busy or of an older kind
    Window,
    Collect,
};

struct HolderAnswer
{
    HolderKind kind = HolderKind::Unknown;
    QString output;   // Collect: the file it writes
    QString progress; // Collect: how far it is, in the user's words
};

// The copy that holds the lock answers a second start on a local socket beside
// the lock: a window comes forward, a "lodorin collect" says what it collects
// and how far it is. The socket lies in the lock's private folder, so only the
// user's own starts reach it.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    // Listens for the lock instance holds; not at all when it holds none.
    InstanceChannel(const SingleInstance &instance, HolderKind kind, QObject *parent = nullptr);
    ~InstanceChannel() override;

    bool listening() const;
    // Collect: what a second start is told.
    void setCollecting(const QString &output, const QString &progress);

    // Asks the copy that holds instance's lock, waiting at most timeoutMs for a
    // copy that is still starting. forward: a window comes to the front.
    static HolderAnswer ask(const SingleInstance &instance, bool forward, int timeoutMs = 10000);

signals:
    // A second start of the window asks this one to come forward.
    void forwardAsked();

private:
    void answer();

    QLocalServer *server = nullptr;
    HolderKind kind;
    QString output;
    QString progress;
};
