#include "webengine/webenginebrowser.h"

#include "driving/directorypages.h"
#include "driving/requestgate.h"
#include "webengine/pageconfinement.h"
#include "webengine/jsontext.h"
#include "webengine/pageconsole.h"
#include "webengine/responsewatch.h"

#include <QAuthenticator>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// Refuses every request of its page that leaves the origin or that reading
// does not need. Tells the gate when a page request really starts, which is
// when the engine asks here, and the browser of every other request.
class OriginGuard : public QWebEngineUrlRequestInterceptor
{
public:
    // documentStarted: a page load began; ownRequest: any other request, refused when it says false.
    OriginGuard(const QUrl &origin, RequestGate &gate, std::function<void()> documentStarted,
                std::function<bool()> ownRequest, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , origin(origin)
        , gate(&gate)
        , documentStarted(std::move(documentStarted))
        , ownRequest(std::move(ownRequest))
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!SameOrigin(info.requestUrl(), origin) || !ReadingNeeds(info.resourceType())) {
            info.block(true);
            return;
        }
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            if (gate)
                gate->started();
            documentStarted();
        } else if (!ownRequest()) {
            info.block(true);
            return;
        }
        // A connection per request: the engine sends a request again by itself,
        // at once, when the server closes a reused HTTP/1.1 connection without
        // answering it. On a connection of its own the load just fails, and
        // the run asks again at its pace. (Set here, not by the profile's
        // interceptor: a request that one changes never comes here.)
        info.setHttpHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    }

private:
    const QUrl origin;
    QPointer<RequestGate> gate;
    const std::function<void()> documentStarted;
    const std::function<bool()> ownRequest;
};

} // namespace

// A page that requests nothing outside the origin, lets out only the
// main-frame request the gate admitted, and answers dialogs itself.
class HiddenPage : public QuietConsolePage
{
public:
    HiddenPage(QWebEngineProfile *profile, const QUrl &origin, RequestGate &gate, QObject *parent)
        : QuietConsolePage(profile, parent)
        , origin(origin)
    {
        setUrlRequestInterceptor(new OriginGuard(
            origin, gate, [this] { documentStarted(); }, [this] { return ownRequest(); }, this));
    }

    bool allows(const QUrl &url) const { return SameOrigin(url, origin); }

    // The last main-frame address refused; Qt reports its end as an ordinary stop.
    QUrl refusedUrl;
    // The next main-frame request is the one the gate let out.
    bool admitted = false;
    // Told of a main-frame request on the origin that was not admitted.
    std::function<void(const QUrl &)> furtherRequest;
    // Told of a page load beginning, and of every other request of the page (false: refused).
    std::function<void()> documentStarted = [] {};
    std::function<bool()> ownRequest = [] { return true; };

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        if (!allows(url)) {
            refusedUrl = url;
            return false;
        }
        if (std::exchange(admitted, false))
            return true;
        furtherRequest(url);
        return false;
    }

    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }

private:
    const QUrl origin;
};

WebEngineBrowser::WebEngineBrowser(QWebEngineProfile *profile, const QUrl &origin, RequestGate &gate, QWidget *host,
                                   QPoint position)
    : Browser(host)
    , gate(&gate)
    , view(new QWebEngineView(host))
    , page(new HiddenPage(profile, origin, gate, view))
    , watch(new ResponseWatch(page, this))
{
    view->setPage(page);
    // Shown, but clipped away by its window: a page that is never shown runs its
    // timers throttled, and a window of its own would cover the user's windows.
    view->setGeometry(QRect(position, QSize(0, 0)));
    view->setFocusPolicy(Qt::NoFocus);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->show();
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::loadingChanged);
    page->furtherRequest = [this](const QUrl &url) { hop(url); };
    page->documentStarted = [this] {
        leaving = false;
        ownRequests = 0;
        overran = false;
    };
    page->ownRequest = [this] { return ownRequest(); };
    // The engine asks again and again for a login it is refused; cancelled, the
    // load ends with the server's 401 or 407 page.
    connect(page, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl &, QAuthenticator *login) { *login = QAuthenticator(); });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl &, QAuthenticator *login, const QString &) { *login = QAuthenticator(); });
    connect(page, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
}

WebEngineBrowser::~WebEngineBrowser()
{
    if (gate)
        gate->drop(this);
    // The page hands its pending script callbacks an empty value as it goes.
    ++generation;
    // The watch's front end lets go of the page before the page goes.
    delete watch;
    delete view;
}

void WebEngineBrowser::navigate(const QUrl &url)
{
    if (!page->allows(url)) {
        deliverLater(generation, [this] { emit navigationCompleted(false, RefusedAddressStatus); });
        return;
    }
    hops = 0;
    leave();
    send(url);
}

void WebEngineBrowser::submit(const QStringList &scripts)
{
    hops = 0;
    ++asked; // the page the run awaits is the one the form brings; its own scripts may still work the form
    if (!gate)
        return;
    gate->pass(this, [this, scripts] {
        page->admitted = true;
        for (const QString &script : scripts)
            page->runJavaScript(script);
    });
}

void WebEngineBrowser::send(const QUrl &url)
{
    if (!gate)
        return;
    gate->pass(this, [this, url] {
        page->admitted = true;
        page->load(url);
    });
}

// A redirect or a page's own navigation, refused where the engine would have
// followed it at once: sent again from the gate, a few times a page.
void WebEngineBrowser::hop(const QUrl &url)
{
    if (++hops > MaxHops)
        return; // its stop is reported as too many hops
    ++endsOfRefusedHops;
    send(url);
}

// The run has moved on: the page shown asks for nothing more until the next
// one's load begins. What it asks for between that start and the next page
// taking its place counts against the next page's requests.
void WebEngineBrowser::leave()
{
    ++asked;
    leaving = true;
}

bool WebEngineBrowser::ownRequest()
{
    if (leaving || overran)
        return false;
    if (++ownRequests <= MaxOwnRequests)
        return true;
    overran = true;
    // Told from the event loop, and only while the run still awaits this page.
    QMetaObject::invokeMethod(
        this,
        [this, page = asked, issued = generation] {
            if (page == asked && issued == generation)
                emit pageOverran();
        },
        Qt::QueuedConnection);
    return false;
}

void WebEngineBrowser::runScript(const QString &script)
{
    page->runJavaScript(script, [this, issued = generation](const QVariant &value) {
        deliverLater(issued, [this, json = JsonText(value)] { emit scriptResult(json); });
    });
}

QUrl WebEngineBrowser::locationUrl() const
{
    return view->url();
}

void WebEngineBrowser::stop()
{
    if (gate)
        gate->drop(this);
    page->admitted = false;
    endsOfRefusedHops = 0;
    ++generation;
    // The stop queues the report of the load it ends at once, behind the
    // reports of loads that ended before. Every load report queued before the
    // marker below therefore belongs to a load from before this stop.
    page->triggerAction(QWebEnginePage::Stop);
    ++stopMarkersPending;
    QMetaObject::invokeMethod(this, [this] { --stopMarkersPending; }, Qt::QueuedConnection);
}

void WebEngineBrowser::loadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || stopMarkersPending > 0)
        return;
    if (endsOfRefusedHops > 0) {
        --endsOfRefusedHops;
        return;
    }
    const bool success = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    const int status = errorStatus(info);
    if (status != 503 && status != 429) {
        // The directory is itself again: the watch goes with its memory.
        if (success)
            watch->detach();
        emit navigationCompleted(success, status);
        return;
    }
    // Busy: what it asked is read off the response when the watch was there to see it.
    if (!watch->attached()) {
        lastWait = {};
        watch->attach();
        emit navigationCompleted(false, status);
        return;
    }
    watch->retryAfter(info.url(), [this, status, issued = generation](const std::optional<QString> &value) {
        if (issued != generation)
            return;
        lastWait = {};
        if (value && value->isEmpty())
            lastWait.kind = WaitAsked::Nothing;
        else if (const std::optional<qint64> ms = value ? RetryAfterMs(*value, now()) : std::nullopt)
            lastWait = {WaitAsked::For, *ms};
        else if (value)
            lastWait.kind = WaitAsked::Nothing; // a header that says no wait Lodorin can read
        emit navigationCompleted(false, status);
    });
}

// On the run's clock; a browser whose run has gone keeps the system's.
QDateTime WebEngineBrowser::now() const
{
    return (gate ? gate->clock() : RunClock::system()).currentDateTimeUtc();
}

WaitAsked WebEngineBrowser::waitAsked() const
{
    return lastWait;
}

int WebEngineBrowser::errorStatus(const QWebEngineLoadingInfo &info) const
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return 0;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        if (info.url() == page->refusedUrl)
            return RefusedAddressStatus;
        if (hops > MaxHops)
            return TooManyHopsStatus;
        break;
    default:
        break;
    }
    // An HTTP error page comes with its status; every other failure with
    // Chromium's negative error, -2 (net::ERR_FAILED) should one lack it.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain || info.errorCode() < 0)
        return info.errorCode();
    return -2;
}

void WebEngineBrowser::deliverLater(quint64 issued, std::function<void()> emitSignal)
{
    QMetaObject::invokeMethod(
        this,
        [this, issued, emitSignal = std::move(emitSignal)] {
            if (issued == generation)
                emitSignal();
        },
        Qt::QueuedConnection);
}
