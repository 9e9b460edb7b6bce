#pragma once

#include <QObject>

class QNetworkCookie;
class QWebEngineCookieStore;

// Carries every cookie change of one store to another as it happens, so what
// the access-check window receives reaches the hidden pages' profile. Only
// changes: in Qt WebEngine 6.4 loadAllCookies() reports nothing, and a store
// reports no cookie it read from its folder.
class CookieBridge : public QObject
{
public:
    // Both stores must outlive the bridge.
    CookieBridge(QWebEngineCookieStore *from, QWebEngineCookieStore *to, QObject *parent = nullptr);

private:
    void carry(QNetworkCookie cookie, bool removed);

    QWebEngineCookieStore *to;
};
