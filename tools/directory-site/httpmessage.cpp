/*
 * Parses and formats the small part of HTTP/1.1 the site needs. takeRequest removes one request
 * from the front of a connection buffer and leaves any pipelined bytes after it for the next call.
 * formatResponse builds the status line, fixed headers, extra headers and an optional body.
 * Request bodies are skipped by length and never read.
 */
#include "httpmessage.h"

namespace {

const QByteArray headerEnd = "\r\n\r\n";
// A buffer past this size without a blank line counts as malformed, so incomplete headers are not
// waited on without end.
const int maxHeaderBytes = 64 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    // Any status not listed, 500 among them, gets this phrase.
    default: return "Internal Server Error";
    }
}

} // namespace

ParseResult takeRequest(QByteArray &buffer, HttpRequest &request)
{
    const qsizetype end = buffer.indexOf(headerEnd);
    if (end < 0)
        return buffer.size() > maxHeaderBytes ? ParseResult::Malformed : ParseResult::Incomplete;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // trimmed drops the '\r' that splitting on '\n' leaves at the end of each line.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[1].startsWith('/'))
        return ParseResult::Malformed;

    qsizetype bodyLength = 0;
    QByteArray connection;
    request = {};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines with no colon, or with nothing before it, are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length")
            bodyLength = value.toLongLong();
        else if (name == "connection")
            connection = value.toLower();
        else if (name == "cookie")
            request.cookie = request.cookie.isEmpty() ? value : request.cookie + "; " + value;
    }
    if (bodyLength < 0)
        return ParseResult::Malformed;
    // Example: headers ending at offset 100 with Content-Length 10 need 100 + 4 + 10 = 114 bytes.
    if (buffer.size() < end + headerEnd.size() + bodyLength)
        return ParseResult::Incomplete;
    buffer.remove(0, end + headerEnd.size() + bodyLength); // bodies are not used

    request.method = requestLine[0];
    const QByteArray &target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    // HTTP/1.1 keeps the connection unless it says "close"; any other version keeps it only with
    // "keep-alive".
    request.keepAlive = requestLine[2] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    return ParseResult::Complete;
}

QByteArray formatResponse(const HttpResponse &response, bool keepAlive, bool withBody)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // The body's length is sent even without the body, as a HEAD answer needs.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return withBody ? head + response.body : head;
}
