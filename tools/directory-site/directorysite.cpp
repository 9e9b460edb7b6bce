/*
 * Serves the generated directory over HTTP on the loopback address, keeping one Connection entry
 * per accepted socket. accept registers sockets, read buffers their bytes and peels off complete
 * requests with takeRequest, handle logs each request and asks route for a response, and answer
 * writes it. The waiting flag in the connection table allows only one request in flight per
 * socket. While a delayed, hanging or dropped answer is pending, later requests stay unparsed in
 * the buffer until a timer clears the flag or the socket goes away.
 */
#include "directorysite.h"

#include "httpmessage.h"
#include "siteassets.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

DirectorySite::DirectorySite(const SiteOptions &options, QObject *parent)
    : QObject(parent)
    , options(options)
    , siteData(SiteData::generate(options.seed, options.lawyers, options.corporations, options.edits))
{
    // Started here, so Request::receivedMs counts from construction.
    clock.start();
    connect(&server, &QTcpServer::newConnection, this, &DirectorySite::accept);
}

DirectorySite::~DirectorySite()
{
    // The sockets go with the server, after the connection table: leave
    // them no handler pointing at this.
    server.close();
    for (QTcpSocket *socket : server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

bool DirectorySite::listen()
{
    return server.listen(QHostAddress::LocalHost, options.port);
}

quint16 DirectorySite::port() const
{
    return server.serverPort();
}

QUrl DirectorySite::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QString DirectorySite::detailPath(int mode, const QString &id) const
{
    return detailPathOf(siteData, mode, id);
}

bool DirectorySite::refusing() const
{
    // A refuseAfter of -1 turns this off. With 3, it turns on once three requests are logged, so
    // the fourth request and every later connection are cut.
    return options.refuseAfter >= 0 && log.size() >= options.refuseAfter;
}

void DirectorySite::accept()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        if (refusing()) {
            // abort drops the connection at once, sending nothing, not even a status.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The entry exists before any data arrives, so read always finds it until the disconnected
        // handler below removes it.
        connections.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections.remove(socket);
            socket->deleteLater();
        });
    }
}

// Requests on one connection are answered in turn; while an answer waits,
// further requests stay in the buffer.
void DirectorySite::read(QTcpSocket *socket)
{
    // A socket already removed from the table is ignored, along with any bytes it still delivers.
    auto it = connections.find(socket);
    if (it == connections.end())
        return;
    it->buffer += socket->readAll();
    // Pipelined requests are handled one after another until one leaves its answer pending.
    while (!it->waiting) {
        HttpRequest request;
        const ParseResult result = takeRequest(it->buffer, request);
        if (result == ParseResult::Incomplete)
            return;
        if (result == ParseResult::Malformed) {
            HttpResponse bad;
            bad.status = 400;
            // Sent with Connection: close and a body.
            socket->write(formatResponse(bad, false, true));
            socket->disconnectFromHost();
            return;
        }
        // Checked before handle, so the refused request is never logged.
        if (refusing()) {
            socket->abort();
            return;
        }
        handle(socket, request);
        // answer may disconnect the socket, and the disconnected handler then erases its entry, so
        // the iterator is looked up again rather than reused.
        it = connections.find(socket);
        if (it == connections.end())
            return;
    }
}

void DirectorySite::handle(QTcpSocket *socket, const HttpRequest &request)
{
    const QString path = QString::fromUtf8(request.path);
    const QString query = QString::fromUtf8(request.query);
    // Logged before routing, so hanging and dropped requests also show in requests().
    log.append({QString::fromUtf8(request.method), path, query, request.cookie, clock.elapsed()});
    emit requestReceived(query.isEmpty() ? path : path + u'?' + query);

    std::optional<HttpResponse> response = route(request);
    // Here, so that every page in the frame gets them, whichever route made it.
    if (response && options.assetPages && response->contentType.startsWith("text/html"))
        response->body = SiteAssets::withAssets(response->body);
    if (!response) {
        connections[socket].waiting = true; // the socket stays open and silent
        return;
    }
    if (response->unanswered) {
        connections[socket].waiting = true; // what came after it goes unread too
        socket->disconnectFromHost();
        return;
    }
    if (options.delayMs <= 0) {
        answer(socket, request, *response);
        return;
    }
    connections[socket].waiting = true;
    // The QPointer notices a socket deleted during the delay. The request and response are
    // captured by value.
    QTimer::singleShot(options.delayMs, this, [this, socket = QPointer<QTcpSocket>(socket), request, response] {
        if (!socket || !connections.contains(socket))
            return;
        connections[socket].waiting = false;
        answer(socket, request, *response);
        // Resumes the requests that queued in the buffer while this answer waited.
        read(socket);
    });
}

void DirectorySite::answer(QTcpSocket *socket, const HttpRequest &request, const HttpResponse &response)
{
    // HEAD gets the full headers, Content-Length included, but no body.
    socket->write(formatResponse(response, request.keepAlive, request.method != "HEAD"));
    if (!request.keepAlive)
        socket->disconnectFromHost();
    const QString path = QString::fromUtf8(request.path);
    emit requestServed(request.query.isEmpty() ? path : path + u'?' + QString::fromUtf8(request.query));
}
