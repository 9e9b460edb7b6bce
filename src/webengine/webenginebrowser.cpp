#include "webengine/webenginebrowser.h"

#include "driving/directorypages.h"
#include "webengine/pageconsole.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// Refuses every request of its page that leaves the origin: frames, images,
// scripts, fetches and navigations alike.
class OriginGuard : public QWebEngineUrlRequestInterceptor
{
public:
    OriginGuard(const QUrl &origin, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , origin(origin)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!SameOrigin(info.requestUrl(), origin))
            info.block(true);
    }

private:
    const QUrl origin;
};

} // namespace

// A page that requests nothing outside the origin and answers dialogs itself.
class HiddenPage : public QuietConsolePage
{
public:
    HiddenPage(QWebEngineProfile *profile, const QUrl &origin, QObject *parent)
        : QuietConsolePage(profile, parent)
        , origin(origin)
    {
        setUrlRequestInterceptor(new OriginGuard(origin, this));
    }

    bool allows(const QUrl &url) const { return SameOrigin(url, origin); }

    // The last main-frame address refused; Qt reports its end as an ordinary stop.
    QUrl refusedUrl;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || allows(url))
            return true;
        refusedUrl = url;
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

namespace {

// The text a JSON-returning browser control gives for a script's value.
QString ScriptResultJson(const QVariant &value)
{
    // Written as the one element of an array, then the brackets are cut off:
    // QJsonDocument writes no bare value, and this keeps its exact escaping.
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

} // namespace

WebEngineBrowser::WebEngineBrowser(QWebEngineProfile *profile, const QUrl &origin, QWidget *host, QPoint position)
    : Browser(host)
    , view(new QWebEngineView(host))
    , page(new HiddenPage(profile, origin, view))
{
    view->setPage(page);
    // Shown, but clipped away by its window: a page that is never shown runs its
    // timers throttled, and a window of its own would cover the user's windows.
    view->setGeometry(QRect(position, QSize(0, 0)));
    view->setFocusPolicy(Qt::NoFocus);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->show();
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::loadingChanged);
}

WebEngineBrowser::~WebEngineBrowser()
{
    // The page hands its pending script callbacks an empty value as it goes.
    ++generation;
    delete view;
}

void WebEngineBrowser::navigate(const QUrl &url)
{
    if (!page->allows(url)) {
        deliverLater(generation, [this] { emit navigationCompleted(false, RefusedAddressStatus); });
        return;
    }
    page->load(url);
}

void WebEngineBrowser::runScript(const QString &script)
{
    page->runJavaScript(script, [this, issued = generation](const QVariant &value) {
        deliverLater(issued, [this, json = ScriptResultJson(value)] { emit scriptResult(json); });
    });
}

QUrl WebEngineBrowser::locationUrl() const
{
    return view->url();
}

void WebEngineBrowser::stop()
{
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
    emit navigationCompleted(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus, errorStatus(info));
}

int WebEngineBrowser::errorStatus(const QWebEngineLoadingInfo &info) const
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return 0;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        if (info.url() == page->refusedUrl)
            return RefusedAddressStatus;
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
