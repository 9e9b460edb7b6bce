#pragma once

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

// One page as a client got it, or did not get it within the wait.
struct Fetched
{
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QString body;
    QByteArray setCookie, location;
};

inline Fetched fetch(QNetworkAccessManager &network, const QUrl &url, int waitMs = 10000, bool followRedirects = true)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Fetched fetched;
    fetched.finished = reply->isFinished();
    if (fetched.finished) {
        fetched.error = reply->error();
        fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fetched.body = QString::fromUtf8(reply->readAll());
        fetched.setCookie = reply->rawHeader("Set-Cookie");
        fetched.location = reply->rawHeader("Location");
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return fetched;
}
