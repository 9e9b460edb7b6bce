#include "webengine/pageconfinement.h"

#include "driving/directorypages.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// Scripts, styles, images, fonts and frames of the origin, inline scripts and
// data: images as before; no worker, no plug-in.
constexpr char policy[] = "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; "
                          "worker-src 'none'; object-src 'none'";

// Runs in the page's own world before its scripts. Qt runs it when the
// document has no element yet: the policy's <meta> goes into a <head> of its
// own, which is taken out again; the policy stays with the document.
QString DocumentScript()
{
    return QStringLiteral(R"((function () {
    'use strict';
    var ns = 'http://www.w3.org/1999/xhtml';
    var meta = document.createElementNS(ns, 'meta');
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', "%1");
    var added;
    if (document.head) {
        added = document.head.appendChild(meta);
    } else {
        var head = document.createElementNS(ns, 'head');
        head.appendChild(meta);
        if (document.documentElement) {
            added = document.documentElement.appendChild(head);
        } else {
            var html = document.createElementNS(ns, 'html');
            html.appendChild(head);
            added = document.appendChild(html);
        }
    }
    added.remove();
    delete window.RTCPeerConnection;
    delete window.webkitRTCPeerConnection;
})();)")
        .arg(QLatin1String(policy));
}

} // namespace

bool ReadingNeeds(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
    case QWebEngineUrlRequestInfo::ResourceTypeSubResource: // a fetch()
        return true;
    default:
        return false;
    }
}

PageConfinement::PageConfinement(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void PageConfinement::setOrigin(const QUrl &origin)
{
    this->origin = origin;
}

void PageConfinement::confine(QWebEngineProfile *profile)
{
    profile->setUrlRequestInterceptor(this);
    QWebEngineScript script;
    script.setName(QStringLiteral("lodorin-confinement"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(DocumentScript());
    profile->scripts()->insert(script);
}

void PageConfinement::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!ReadingNeeds(info.resourceType()) || !SameOrigin(info.requestUrl(), origin))
        info.block(true);
}
