#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

// Keeps every page of one profile to one origin (scheme, host and port),
// whatever the page does, and to the requests reading needs. What Qt WebEngine 6.4 (Chromium 102) allows, measured
// against pages of this project's imitation site:
// - A profile's interceptor sees every request of its pages and of their
//   workers, WebSockets included. It sees a redirect only after the network
//   has followed it, so a same-origin address that redirects elsewhere still
//   reaches the other host.
// - Hence every document gets, at its creation and before its own scripts, a
//   Content-Security-Policy of its origin: Blink then refuses an off-origin
//   load, redirect, WebSocket, WebTransport, beacon or prefetch before any
//   connection. Main-frame redirects are refused by the page itself
//   (acceptNavigationRequest runs before they are followed).
// - Workers carry their own policy, not the document's: the policy allows no
//   worker, and the interceptor refuses worker scripts, so no service worker
//   is ever stored.
// - WebRTC makes no request. --force-webrtc-ip-handling-policy=disable_non_proxied_udp
//   stops all its UDP (STUN, TURN over UDP, host candidates and their mDNS
//   names); removing RTCPeerConnection and its kin from every document stops
//   TURN over TCP. Open: Qt runs the document script only on committed loads,
//   so a page that takes a new frame's first, empty document (frames[0] of an
//   iframe just inserted) can still open TURN over TCP.
// - <link rel=preconnect> and dns-prefetch opened no connection (DNS prefetch
//   is off by default).
// - The engine sends a request again, unasked, only when a reused HTTP/1.1
//   connection closes before any answer; every request of a run's page asks
//   for a connection of its own ("Connection: close", set by the page's
//   interceptor), so none is reused. HTTP/2 drops that
//   header and repeats only a request the server says it left untouched
//   (a refused stream, or one beyond its GOAWAY).
// What reading the directory needs of a page's requests: its documents (the
// page, its frames) and the scripts that work its forms, with their fetches.
// Stylesheets, images, fonts, media, icons, prefetches, pings, plug-ins,
// workers and WebSockets are never asked for.
bool ReadingNeeds(QWebEngineUrlRequestInfo::ResourceType type);

class PageConfinement : public QWebEngineUrlRequestInterceptor
{
public:
    explicit PageConfinement(QObject *parent = nullptr);

    // Until an origin is set every request is refused.
    void setOrigin(const QUrl &origin);
    // This as profile's interceptor and the document script in all its frames.
    void confine(QWebEngineProfile *profile);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QUrl origin;
};
