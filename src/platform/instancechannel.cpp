/*
 * Lets the copy holding the single-instance lock answer later starts over a local socket, and lets
 * a later start ask it. The holder's constructor listens only when the lock is held. Each
 * connection gets one request line read, one compact JSON line written back, and is then closed; a
 * window holder also emits forwardAsked on a forward request. ask connects, retrying until a
 * deadline, writes its request and reads the reply line, which ReadAnswer turns into a
 * HolderAnswer. setCollecting changes what later answers report.
 */
#include "instancechannel.h"

#include "singleinstance.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace {

// One line each way: the request, then the holder's answer as a JSON object.
const QByteArray Forward = "forward\n";
const QByteArray Ask = "ask\n";
// Bounds what is read from a caller: a caller that sends no newline is still answered once 16
// bytes have arrived.
constexpr qint64 MaxRequest = 16;
// Caps the reply a caller will read, so a misbehaving holder cannot make it read without end.
constexpr qint64 MaxAnswer = 64 * 1024;
constexpr int AnswerTimeoutMs = 2000;

QString KindName(HolderKind kind)
{
    switch (kind) {
    case HolderKind::Window:
        return QStringLiteral("window");
    case HolderKind::Collect:
        return QStringLiteral("collect");
    case HolderKind::Unknown:
        break;
    }
    return QString();
}

// Anything that is not a JSON object with a known kind gives Unknown, including an empty or
// cut-off line after a timeout. Output and progress are read only for Collect.
HolderAnswer ReadAnswer(const QByteArray &line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString kind = object.value(QLatin1String("kind")).toString();
    HolderAnswer answer;
    if (kind == KindName(HolderKind::Window)) {
        answer.kind = HolderKind::Window;
    } else if (kind == KindName(HolderKind::Collect)) {
        answer.kind = HolderKind::Collect;
        answer.output = object.value(QLatin1String("output")).toString();
        answer.progress = object.value(QLatin1String("progress")).toString();
    }
    return answer;
}

} // namespace

InstanceChannel::InstanceChannel(const SingleInstance &instance, HolderKind kind, QObject *parent)
    : QObject(parent)
    , kind(kind)
{
    if (!instance.acquired())
        return;
    server = new QLocalServer(this);
    // UserAccessOption restricts connections on the socket to the user running this copy.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Whatever lies in its place is left by a copy that ended: this one holds the lock.
    QLocalServer::removeServer(instance.socketPath());
    if (!server->listen(instance.socketPath()))
        return;
    connect(server, &QLocalServer::newConnection, this, &InstanceChannel::answer);
}

InstanceChannel::~InstanceChannel()
{
    if (server && server->isListening())
        server->close(); // removes the socket file
}

bool InstanceChannel::listening() const
{
    return server && server->isListening();
}

void InstanceChannel::setCollecting(const QString &file, const QString &far)
{
    output = file;
    progress = far;
}

void InstanceChannel::answer()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A caller that never finishes its line is not waited for.
        QTimer::singleShot(AnswerTimeoutMs, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Waits until a whole line has arrived, or until MaxRequest bytes have arrived from a
            // caller that sends no newline.
            if (!socket->canReadLine() && socket->bytesAvailable() < MaxRequest)
                return;
            disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr); // one answer a caller
            const QByteArray request = socket->readLine(MaxRequest);
            QJsonObject reply{{QLatin1String("kind"), KindName(kind)}};
            if (kind == HolderKind::Collect) {
                reply.insert(QLatin1String("output"), output);
                reply.insert(QLatin1String("progress"), progress);
            }
            socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            socket->flush(); // the caller has its answer whatever the window does next
            socket->disconnectFromServer();
            // The reply is the same for either request. Only a window holder acts on forward; a
            // collect holder, or an ask request, just gets the reply.
            if (request == Forward && kind == HolderKind::Window)
                emit forwardAsked();
        });
    }
}

HolderAnswer InstanceChannel::ask(const SingleInstance &instance, bool forward, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // A copy that is starting may not listen yet.
    for (;;) {
        socket.connectToServer(instance.socketPath());
        // The remaining time is clamped at zero, so an expired deadline makes one last immediate
        // attempt instead of passing a negative wait.
        if (socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return {};
        // Sleeps 100 ms between failed attempts, so a holder still setting up its server is
        // retried until the deadline.
        QThread::msleep(100);
    }
    socket.write(forward ? Forward : Ask);
    QByteArray line;
    // Reads until a newline, until MaxAnswer bytes, or until the deadline. A partial line is still
    // handed to ReadAnswer, which gives Unknown unless it parses.
    while (!line.endsWith('\n') && line.size() < MaxAnswer) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        line += socket.readLine(MaxAnswer - line.size());
    }
    return ReadAnswer(line);
}
