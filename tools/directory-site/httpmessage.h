#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// HTTP/1.1 as far as a browser's GET requests to the site need it.
struct HttpRequest
{
    QByteArray method, path, query, cookie;
    bool keepAlive = true;
};

enum class ParseResult { Incomplete, Complete, Malformed };

// Takes the first complete request off the front of buffer.
ParseResult takeRequest(QByteArray &buffer, HttpRequest &request);

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool unanswered = false; // the connection is closed instead, as by a server that gave up on the request
};

QByteArray formatResponse(const HttpResponse &response, bool keepAlive, bool withBody);
