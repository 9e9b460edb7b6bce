/*
 * Builds, for each host window and origin, a maker of two WebEngineBrowser views that share the
 * profile's hidden pages for that origin and one request gate.
 */
#include "webengine/hiddenbrowsers.h"

#include "webengine/browserprofile.h"
#include "webengine/webenginebrowser.h"

BrowserFactory HiddenBrowsers(const BrowserProfile &profile)
{
    return [&profile](QWidget *host, const QUrl &origin) -> BrowserMaker {
        return [&profile, host, origin](RequestGate &gate) -> std::pair<Browser *, Browser *> {
            QWebEngineProfile *pages = profile.hiddenPages(origin);
            // The two views sit at different offsets just outside host's top-left corner.
            return {new WebEngineBrowser(pages, origin, gate, host, QPoint(-10, -10)),
                    new WebEngineBrowser(pages, origin, gate, host, QPoint(-15, -15))};
        };
    };
}
