#pragma once

#include "driving/browser.h"

#include <QDateTime>
#include <QPoint>
#include <QPointer>

#include <functional>

class HiddenPage;
class RequestGate;
class ResponseWatch;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The browser of a run over Qt WebEngine.
//
// Its view is a child of a shown window, placed outside it with no size: it has
// no window of its own and never appears on screen, yet counts as shown, since
// Chromium throttles the timers of a page it thinks hidden. It refuses every
// navigation outside the origin (scheme, host and port) itself; the rest of the
// page's reach is kept to the origin by the profile, which BrowserProfile
// confines (see PageConfinement: redirects, workers and WebRTC included; the
// page's own request filter sees neither a shared worker's requests nor a
// redirect before it is followed). It answers the page's alert, confirm (No)
// and prompt (cancel) itself, so no dialog stops the walk, and keeps the
// page's console messages off the terminal (see QuietConsolePage).
//
// It asks only for what reading needs (see ReadingNeeds), and a page may make
// MaxOwnRequests requests of its own for each load; beyond them pageOverran
// reports it and every further one is refused.
//
// Every main-frame request leaves through the gate: its own loads, the form
// a submit sends, and each further hop of a page (a server's redirect, the
// page's own navigation), which is refused where the engine would follow it
// at once and sent again from the gate; a few hops a page, then the load
// fails. What the engine would repeat on its own fails at once: a request for
// a login (no dialog, no login) or a certificate error.
//
// navigationCompleted reports, for every completed top-level navigation:
//   loaded                       0
//   HTTP status 400 or more      that status; the page shows the body the server sent
//   network failure              Chromium's negative error (-102 connection refused, ...)
//   address refused              RefusedAddressStatus, whether navigate() or the page asked
//   too many hops                TooManyHopsStatus
// A failed load shows the failed address (with the server's body or Chromium's
// error page); a refused or stopped one leaves the page shown as it was. A
// navigation that replaces a pending one gets the only report of the two.
// Every report and script result is delivered from the event loop, never from
// inside a call of this class.
class WebEngineBrowser : public Browser
{
    Q_OBJECT
public:

    // profile (BrowserProfile::hiddenPages) must outlive the browser; once the gate is gone (its run ended
    // for good) the browser sends nothing more. The view lives inside host at
    // position, and the browser is a child of host too. origin: scheme, host and port.
    WebEngineBrowser(QWebEngineProfile *profile, const QUrl &origin, RequestGate &gate, QWidget *host,
                     QPoint position);
    ~WebEngineBrowser() override;

    void navigate(const QUrl &url) override;
    void submit(const QStringList &scripts) override;
    // A string result arrives as a JSON string literal, undefined or an
    // exception thrown as null, anything else as its JSON text.
    void runScript(const QString &script) override;
    QUrl locationUrl() const override;
    // Seen, once the directory has answered busy, by a ResponseWatch.
    WaitAsked waitAsked() const override;
    void stop() override;

    // Hops a page may make after the request that brought it.
    static constexpr int MaxHops = 5;
    // Requests a page may make of its own (scripts, fetches, frames) besides
    // its own load: room for the scripts of a real page's forms; beyond it the
    // page is reported as overrun and whatever else it asks for is refused.
    static constexpr int MaxOwnRequests = 15;

private:
    void send(const QUrl &url);
    void hop(const QUrl &url);
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void leave();
    // A request of the page besides its own loads; false: refused.
    bool ownRequest();
    int errorStatus(const QWebEngineLoadingInfo &info) const;
    // The wall clock a date in a Retry-After header is measured against.
    QDateTime now() const;
    // Emits from the event loop, unless stop() was called since generation "issued".
    void deliverLater(quint64 issued, std::function<void()> emitSignal);

    QPointer<RequestGate> gate;
    QPointer<QWebEngineView> view;
    HiddenPage *page = nullptr;
    ResponseWatch *watch = nullptr;
    WaitAsked lastWait;          // asked with the last load reported busy
    quint64 generation = 0;    // counts the calls of stop()
    int stopMarkersPending = 0; // load reports queued before a stop's marker are stale
    int hops = 0;               // since the last request of the run
    int endsOfRefusedHops = 0;  // load reports of hops refused, to be passed over
    bool leaving = false;       // the run has asked for another page, whose load has not begun
    int ownRequests = 0;        // since the last page load began
    bool overran = false;       // it went beyond MaxOwnRequests
    quint64 asked = 0;          // counts the run's requests: an overrun is told only for the page of the last
};
