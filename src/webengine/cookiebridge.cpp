#include "webengine/cookiebridge.h"

#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>

CookieBridge::CookieBridge(QWebEngineCookieStore *from, QWebEngineCookieStore *to, QObject *parent)
    : QObject(parent)
    , to(to)
{
    connect(from, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie &cookie) { carry(cookie, false); });
    connect(from, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie &cookie) { carry(cookie, true); });
}

// A replaced cookie comes as its removal, then the new one: carried in that
// order, the other store ends with the new one too.
void CookieBridge::carry(QNetworkCookie cookie, bool removed)
{
    // A host's own cookie has a domain without the leading dot; set with that
    // domain it would become one for its subdomains too.
    QUrl origin;
    if (!cookie.domain().startsWith(u'.')) {
        origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
        origin.setHost(cookie.domain());
        cookie.setDomain(QString());
    }
    if (removed)
        to->deleteCookie(cookie, origin);
    else
        to->setCookie(cookie, origin);
}
