#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <utility>

class RequestGate;

// What the directory asked with the load last reported failed as busy (HTTP
// 503 or 429): to wait this long, nothing, or the browser could not see it.
struct WaitAsked
{
    enum Kind { Unknown, Nothing, For };
    Kind kind = Unknown;
    qint64 ms = 0; // For
};

// What a run needs of a browser: one page at a time, driven by its events.
// Every request it sends, its own and its page's, passes the run's RequestGate.
class Browser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The errorStatus of an address the browser refused to load (Chromium's
    // net::ERR_BLOCKED_BY_CLIENT): one off the directory's origin.
    static constexpr int RefusedAddressStatus = -20;
    // The errorStatus of a page whose redirects, or its own navigations, went
    // on beyond a few hops (Chromium's net::ERR_TOO_MANY_REDIRECTS).
    static constexpr int TooManyHopsStatus = -310;

    // Goes to url once the gate lets it.
    virtual void navigate(const QUrl &url) = 0;
    // Runs scripts that send the page's form once the gate lets it: the
    // request they cause is the one the gate let out.
    virtual void submit(const QStringList &scripts) = 0;
    // The result arrives later through scriptResult, as JSON text;
    // scripts run in the page in the order issued.
    virtual void runScript(const QString &script) = 0;
    virtual QUrl locationUrl() const = 0;
    // Of the last load reported failed with HTTP 503 or 429.
    virtual WaitAsked waitAsked() const { return {}; }
    // Ends a pending load, or drops one still waiting at the gate. Results
    // and completions of anything issued before the stop are never delivered
    // afterwards.
    virtual void stop() = 0;

signals:
    // Every completed top-level navigation, also one a page's script started.
    // errorStatus: 0, an HTTP status of 400 or more, or a negative network error.
    void navigationCompleted(bool success, int errorStatus);
    void scriptResult(const QString &json);
    // The page shown made more requests of its own than reading a page needs;
    // the rest are refused. Never for a page the run has already moved on from.
    void pageOverran();
};

// Makes a run's list and detail browsers when a run first passes its checks,
// both sending through the gate given. Whoever makes them owns them; they
// outlive the run.
using BrowserMaker = std::function<std::pair<Browser *, Browser *>(RequestGate &gate)>;
