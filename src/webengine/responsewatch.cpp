/*
 * Attaches a DevTools front-end page to the watched page on demand, and patches the front end's
 * protocol receiver with an injected script that records the Retry-After header of each document
 * response. attach creates the front end, and on first use its own profile. The front end's
 * loadFinished starts hook, which retries until the receiver exists. retryAfter then queries the
 * recorded map asynchronously. detach destroys the front end and what it recorded, while the
 * profile stays for later attaches.
 */
#include "webengine/responsewatch.h"

#include "webengine/jsontext.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Wraps the front end's receiver of protocol messages: each document's
// response leaves its Retry-After (or "") under its address, the last fifty kept.
const char hookScript[] = R"((function () {
    'use strict';
    if (window.lodorinRetryAfter)
        return true;
    if (!window.InspectorFrontendAPI || !InspectorFrontendAPI.dispatchMessage)
        return false;
    const seen = new Map();
    window.lodorinRetryAfter = seen;
    const dispatch = InspectorFrontendAPI.dispatchMessage.bind(InspectorFrontendAPI);
    InspectorFrontendAPI.dispatchMessage = function (message) {
        try {
            const m = typeof message === 'string' ? JSON.parse(message) : message;
            if (m && m.method === 'Network.responseReceived' && m.params.type === 'Document') {
                const headers = m.params.response.headers || {};
                let value = '';
                for (const name in headers) {
                    if (name.toLowerCase() === 'retry-after')
                        value = String(headers[name]);
                }
                seen.delete(m.params.response.url);
                seen.set(m.params.response.url, value);
                if (seen.size > 50)
                    seen.delete(seen.keys().next().value);
            }
        } catch (e) {
        }
        return dispatch(message);
    };
    return true;
})())";

} // namespace

ResponseWatch::ResponseWatch(QWebEnginePage *watched, QObject *parent)
    : QObject(parent)
    , watched(watched)
{
}

ResponseWatch::~ResponseWatch()
{
    detach();
}

void ResponseWatch::attach()
{
    // Attaching twice keeps the front end that is already there.
    if (frontEnd)
        return;
    // Only the first attach creates the profile, and detach keeps it, so later attaches rebuild
    // just the front-end page.
    if (!profile)
        profile = std::make_unique<QWebEngineProfile>();
    frontEnd = std::make_unique<QWebEnginePage>(profile.get());
    connect(frontEnd.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // 50 retries at 100 ms give the receiver about five seconds to appear.
        if (ok)
            hook(50);
    });
    watched->setDevToolsPage(frontEnd.get());
}

void ResponseWatch::detach()
{
    if (!frontEnd)
        return;
    // The watched page drops its link to the front end before that front end is destroyed, so it
    // never points at a deleted page.
    watched->setDevToolsPage(nullptr);
    frontEnd.reset();
}

// The front end sets up its receiver after its page has loaded: tried again a while.
void ResponseWatch::hook(int triesLeft)
{
    if (!frontEnd)
        return;
    frontEnd->runJavaScript(QString::fromLatin1(hookScript), [this, triesLeft, page = frontEnd.get()](const QVariant &done) {
        // A retry is made only when the script found no receiver, tries remain, and the same front
        // end is still attached. A detach or reattach in between ends the chain.
        if (frontEnd.get() == page && !done.toBool() && triesLeft > 0)
            QTimer::singleShot(100, this, [this, triesLeft] { hook(triesLeft - 1); });
    });
}

void ResponseWatch::retryAfter(const QUrl &url, std::function<void(std::optional<QString>)> answer)
{
    // Without a front end nothing was seen, so the answer comes at once, inside this call, with no
    // value.
    if (!frontEnd) {
        answer(std::nullopt);
        return;
    }
    // The address goes in as a JSON string literal, so quotes or backslashes in it cannot break
    // the query. It must match the response URL that the front end recorded.
    const QString query =
        QStringLiteral("(function (u) { const seen = window.lodorinRetryAfter;"
                       " return seen && seen.has(u) ? seen.get(u) : null; })(%1)")
            .arg(JsonText(url.toString(QUrl::FullyEncoded)));
    frontEnd->runJavaScript(query, [answer = std::move(answer)](const QVariant &value) {
        // A null from the script (no map yet, or no entry for the address) and an invalid result
        // both become no value. A recorded empty string stays empty.
        answer(value.isNull() || !value.isValid() ? std::nullopt : std::optional<QString>(value.toString()));
    });
}
