/*
 * Fetches one address synchronously for the tests and turns the reply into a plain Fetched record.
 * fetch starts a GET, runs a local event loop until the reply finishes or the wait runs out, then
 * copies the status, body, headers, cookie line and redirect target. A reply that is still pending
 * when the wait ends is aborted, and its record keeps every default. Fetched's header lookups
 * ignore letter case, so callers can spell names any way.
 */
#pragma once

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <algorithm>

// One page as a client got it, or did not get it within the wait.
struct Fetched
{
    // False when the wait ran out first; every other field then keeps its default, so status stays
    // 0.
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QString body;
    QByteArray bytes; // the body as it came
    QByteArray setCookie, location;
    QList<QNetworkReply::RawHeaderPair> headers;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        return std::any_of(headers.cbegin(), headers.cend(),
                           [&name](const auto &pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
};

// With followRedirects false the manual policy applies, so a 302 comes back as itself with its
// Location rather than the page it names.
inline Fetched fetch(QNetworkAccessManager &network, const QUrl &url, int waitMs = 10000, bool followRedirects = true)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop runs only while the reply is pending; a reply already finished would send no
    // further finished signal, and only the timer would end the wait.
    if (!reply->isFinished())
        loop.exec();
    Fetched fetched;
    fetched.finished = reply->isFinished();
    if (fetched.finished) {
        fetched.error = reply->error();
        fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fetched.bytes = reply->readAll();
        fetched.body = QString::fromUtf8(fetched.bytes);
        fetched.headers = reply->rawHeaderPairs();
        fetched.setCookie = reply->rawHeader("Set-Cookie");
        fetched.location = reply->rawHeader("Location");
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return fetched;
}
